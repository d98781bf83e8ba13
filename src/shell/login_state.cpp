/*
 * Login() returns one LoginState, created on first call and shared.
 */
#include "shell/login_state.h"

LoginState& Login() {
    static LoginState state;
    return state;
}

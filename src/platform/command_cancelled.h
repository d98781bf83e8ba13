#pragma once
// Thrown when the user cancels a question in the middle of a command (for example the name of a
// PDF file to print to): guardedCommand ends the command without a message.
#include <exception>

class CommandCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

#pragma once
// The login state of the running program. The main window owns it; every window reads it
// through Login(). Tests set it directly.
#include <QString>

// Rights levels of c_member.xpower.
enum RightsLevel : int { PowerSystem = 0, PowerManager = 1, PowerUser = 2 };

struct LoginState {
    bool dbok = false;
    bool stdstart = false;
    QString exedir;      // the program's home, ending in '/'
    QString inipath;     // exedir + "limbrix.ini"
    QString userid;      // c_member.xid; "mrCancel" or "unKnown" after a failed login
    QString localcode;   // [public] local_code
    int userpower = -1;  // -1 until a user is logged in: no rights at all
    int usercode = 0;    // c_member.xcode, written as iuser into new rows
    int cardscale = 0, idnscale = 0, ckscale = 0;
    QString netdrive;    // [public] net_drive: the mount point of the document share
    bool netok = false;
    bool cardok = false, card2ok = false, idnok = false, ckok = false, gdbok = false, ziok = false,
         mzok = false, pdok = false, wdok = false, bbok = false, kpok = false;

    bool loggedIn() const { return userpower >= PowerSystem && userpower <= PowerUser; }
    // Level 0 or 1 ("관리자" and up): may change, withdraw, export.
    bool canManage() const { return userpower == PowerSystem || userpower == PowerManager; }
    bool isSystem() const { return userpower == PowerSystem; }
    void clearFolderFlags() {
        netok = cardok = card2ok = idnok = ckok = gdbok = ziok = mzok = pdok = wdok = bbok = kpok = false;
    }
};

LoginState& Login();

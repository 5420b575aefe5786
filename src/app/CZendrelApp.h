#pragma once

// The application: runs the main window and ends when it closes.
class CZendrelApp {
public:
    // Asks the session manager to restart the program if it was running,
    // runs the main window modally, and returns false: the program then ends.
    bool InitInstance();
};

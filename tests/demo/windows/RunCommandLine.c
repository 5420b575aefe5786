/* Starts the command line held by the environment variable COMMAND_LINE
 * exactly as written, waits for it and returns its exit code. Through Wine's
 * own start a test cannot choose how an argument is quoted; this way it can
 * hand an installer "/DIR=" with the quotes around the value only. */
#define WIN32_LEAN_AND_MEAN
#include <stdio.h>
#include <windows.h>

int wmain(void)
{
    static wchar_t line[32768];
    const DWORD length = GetEnvironmentVariableW(L"COMMAND_LINE", line, 32768);
    if (length == 0 || length >= 32768) {
        fputs("run-command-line: set COMMAND_LINE\n", stderr);
        return 120;
    }
    STARTUPINFOW startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        fprintf(stderr, "run-command-line: cannot start it (error %lu)\n", GetLastError());
        return 121;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 122;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (int)code;
}

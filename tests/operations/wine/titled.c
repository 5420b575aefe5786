/* A Windows program for the Wine tests: one window titled with its first
   argument, open until it is closed. */
#include <windows.h>
/* After windows.h, which it needs. */
#include <shellapi.h>

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"TitledWindow";
    RegisterClassW(&windowClass);
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const wchar_t* title = argv && argc > 1 ? argv[1] : L"";
    HWND window = CreateWindowW(L"TitledWindow", title, WS_OVERLAPPEDWINDOW, 20, 20, 320, 200, NULL,
                                NULL, instance, NULL);
    ShowWindow(window, show);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    (void)previous;
    (void)commandLine;
    return 0;
}

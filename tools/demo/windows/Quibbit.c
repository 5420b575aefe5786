/* A Windows demo quibbit: one window that shows its title until it is
 * closed. Like the native demo quibbit, the title comes from the data
 * appended to this very file (see Trailer.h), so each installed copy is a
 * distinct file with its own CRC-32 while one build serves every entry. */
#define WIN32_LEAN_AND_MEAN
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#include <stdlib.h>
#include <string.h>
#include <windows.h>

/* The file ends with an 8-byte payload length followed by these 8 magic bytes, and the payload
   sits directly before that tail. */
#define MAGIC "ZQBTTL01"
#define MAGIC_SIZE 8
#define LENGTH_SIZE 8
/* Fields of the payload, in order: title, resource name, class, version. */
#define FIELD_COUNT 4
/* This caps how much is read into memory; a larger stated length is treated as no data. */
#define MAX_PAYLOAD (64 * 1024)

/* Filled once by ReadOwnData before the window is created; after that it is only read, as the
   caption and by Paint. */
static wchar_t g_title[512];
static wchar_t g_version[128];

/* The length is little-endian, so byte 0 is the least significant: bytes 05 01 00 00 00 00 00 00
   give 0x105 = 261. */
static unsigned long long ReadLength(const unsigned char* bytes)
{
    unsigned long long value = 0;
    for (int i = 0; i < LENGTH_SIZE; ++i)
        value |= (unsigned long long)bytes[i] << (8 * i);
    return value;
}

static BOOL Utf8ToWide(const unsigned char* text, unsigned long long size, wchar_t* out,
                       int capacity)
{
    /* Empty text is rejected, and so is text whose byte count reaches capacity. Each UTF-8 byte
       yields at most one UTF-16 unit, so when size < capacity, capacity-1 units plus the
       terminator always fit. */
    if (size == 0 || size >= (unsigned long long)capacity)
        return FALSE;
    /* MB_ERR_INVALID_CHARS makes malformed UTF-8 fail with n = 0 instead of being replaced. */
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, (const char*)text, (int)size,
                                      out, capacity - 1);
    if (n <= 0)
        return FALSE;
    out[n] = L'\0';
    return TRUE;
}

/* Reads the title and version from the end of the program's own file. */
static BOOL ReadOwnData(void)
{
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(NULL, path, (DWORD)(sizeof path / sizeof path[0]));
    /* A result that fills the whole buffer may be a truncated path, so it is refused. */
    if (length == 0 || length >= sizeof path / sizeof path[0])
        return FALSE;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL ok = FALSE;
    unsigned char* payload = NULL;
    LARGE_INTEGER size;
    unsigned char tail[LENGTH_SIZE + MAGIC_SIZE];
    DWORD got = 0;
    LARGE_INTEGER at;
    if (!GetFileSizeEx(file, &size) || size.QuadPart < (LONGLONG)sizeof tail)
        goto done;
    /* at marks where the length-and-magic tail begins; the payload must end exactly there. */
    at.QuadPart = size.QuadPart - (LONGLONG)sizeof tail;
    if (!SetFilePointerEx(file, at, NULL, FILE_BEGIN) ||
        !ReadFile(file, tail, sizeof tail, &got, NULL) || got != sizeof tail ||
        memcmp(tail + LENGTH_SIZE, MAGIC, MAGIC_SIZE) != 0)
        goto done;
    const unsigned long long payloadSize = ReadLength(tail);
    /* The payload must fit before the tail: a 100-byte file with its 16-byte tail allows at most
       84 payload bytes. */
    if (payloadSize > MAX_PAYLOAD || (LONGLONG)payloadSize > at.QuadPart)
        goto done;
    payload = malloc(payloadSize + 1);
    if (payload == NULL)
        goto done;
    at.QuadPart -= (LONGLONG)payloadSize;
    if (!SetFilePointerEx(file, at, NULL, FILE_BEGIN) ||
        !ReadFile(file, payload, (DWORD)payloadSize, &got, NULL) || got != payloadSize)
        goto done;

    const unsigned char* field[FIELD_COUNT];
    unsigned long long fieldSize[FIELD_COUNT];
    unsigned long long pos = 0;
    /* Each field is its own 8-byte length followed by its bytes. Comparing against the remaining
       byte count, instead of adding to pos, keeps a huge stated length from overflowing. */
    for (int i = 0; i < FIELD_COUNT; ++i) {
        if (payloadSize - pos < LENGTH_SIZE)
            goto done;
        fieldSize[i] = ReadLength(payload + pos);
        pos += LENGTH_SIZE;
        if (fieldSize[i] > payloadSize - pos)
            goto done;
        field[i] = payload + pos;
        pos += fieldSize[i];
    }
    /* Bytes left over after the fourth field mean a different layout, so the data is rejected. */
    if (pos != payloadSize)
        goto done;
    /* 100 units plus the 8 characters of "Version " stay within g_version's 128. */
    wchar_t version[100];
    /* Only the title (field 0) and the version (field 3) are converted; fields 1 and 2 are only
       length-checked. */
    if (!Utf8ToWide(field[0], fieldSize[0], g_title, (int)(sizeof g_title / sizeof g_title[0])) ||
        !Utf8ToWide(field[3], fieldSize[3], version, (int)(sizeof version / sizeof version[0])))
        goto done;
    wcscpy(g_version, L"Version ");
    wcscat(g_version, version);
    ok = TRUE;
/* Every path leaves through this single exit, so the buffer and the handle are always released;
   free(NULL) does nothing. */
done:
    free(payload);
    CloseHandle(file);
    return ok;
}

static void Paint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    /* The brushes are created on each paint and deleted before EndPaint, so no WM_PAINT leaves GDI
       objects behind. */
    HBRUSH background = CreateSolidBrush(RGB(0x1d, 0x5c, 0x3a));
    HBRUSH accent = CreateSolidBrush(RGB(0xe0, 0xa5, 0x26));
    FillRect(dc, &client, background);
    RECT band = client;
    band.bottom = band.top + 8;
    FillRect(dc, &band, accent);
    band = client;
    band.top = band.bottom - 8;
    FillRect(dc, &band, accent);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xf4, 0xf1, 0xde));
    RECT line = client;
    line.top = client.bottom / 2 - 30;
    line.bottom = line.top + 24;
    DrawTextW(dc, g_title, -1, &line, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    OffsetRect(&line, 0, 26);
    DrawTextW(dc, g_version, -1, &line, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    SetTextColor(dc, RGB(0xe0, 0xa5, 0x26));
    line.top = client.bottom - 36;
    line.bottom = client.bottom - 12;
    DrawTextW(dc, L"Close this window to end the quibbit.", -1, &line,
              DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    DeleteObject(accent);
    DeleteObject(background);
    EndPaint(window, &paint);
}

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_CLOSE:
        /* Destroying the window sends WM_DESTROY, whose quit message ends the loop in wWinMain. */
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    /* A copy without trailer data shows an error and exits with 2 instead of opening an untitled
       window. */
    if (!ReadOwnData()) {
        MessageBoxW(NULL,
                    L"This file carries no quibbit data; the quibbits are written by their "
                    L"installers.",
                    L"Demo quibbit", MB_OK | MB_ICONERROR);
        return 2;
    }
    WNDCLASSW windowClass;
    memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    /* This is the same name as kWindowClass in the demo tables, which is also packed into each
       trailer. */
    windowClass.lpszClassName = L"ZendrelQuibbit";
    if (RegisterClassW(&windowClass) == 0)
        return 1;
    HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, g_title,
                        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                        CW_USEDEFAULT, 460, 200, NULL, NULL, instance, NULL);
    if (window == NULL)
        return 1;
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    BOOL got;
    /* GetMessageW returns 0 on WM_QUIT and -1 on error, so both cases end the loop. */
    while ((got = GetMessageW(&message, NULL, 0, 0)) != 0) {
        if (got == -1)
            return 1;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    /* This is WM_QUIT's wParam, here the 0 passed to PostQuitMessage. */
    return (int)message.wParam;
}

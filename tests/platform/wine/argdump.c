/* A Windows console program for the Wine tests: writes its working folder
   and its arguments, one a line in UTF-8, to "argdump.txt" in the working
   folder (through a rename, so a file that exists is complete). */
#include <stdio.h>
#include <windows.h>

static void WriteLine(FILE* out, const wchar_t* text)
{
    char buffer[8192];
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, NULL, NULL);
    if (n > 0)
        fwrite(buffer, 1, (size_t)(n - 1), out);
    fputc('\n', out);
}

int wmain(int argc, wchar_t** argv)
{
    wchar_t folder[4096];
    FILE* out = _wfopen(L"argdump.part", L"wb");
    if (!out)
        return 1;
    GetCurrentDirectoryW(4096, folder);
    WriteLine(out, folder);
    for (int i = 1; i < argc; ++i)
        WriteLine(out, argv[i]);
    fclose(out);
    return MoveFileExW(L"argdump.part", L"argdump.txt", MOVEFILE_REPLACE_EXISTING) ? 0 : 2;
}

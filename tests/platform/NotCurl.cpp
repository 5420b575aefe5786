// A shared library that is not libcurl: the download tests put it where
// libcurl is looked for first.
extern "C" __attribute__((visibility("default"))) int zendrel_not_curl()
{
    return 0;
}

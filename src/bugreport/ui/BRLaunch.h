#ifndef ZENDREL_BRLAUNCH_H
#define ZENDREL_BRLAUNCH_H

/* The bug reporter's entry, exported by name from the Zendrel program.
 * Opens the report window "Send Bug Report" over `parentWindow`, serves the
 * caller's thread (its other windows included) until the report window is
 * gone, and returns. Windows are opaque pointers to QWidgets (either may be
 * null); texts are narrow, in the local 8-bit encoding. The result carries
 * no meaning. Call it on the thread that runs the Qt application. */

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((visibility("default"))) int libBRLaunch(void* parentWindow, const char* appText,
                                                       const char* ftpHost, int ftpPort,
                                                       const char* ftpUser, const char* ftpPassword,
                                                       const char* extraText, void* gameWindow);

#ifdef __cplusplus
}
#endif

#endif

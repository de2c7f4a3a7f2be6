/* The version a user sees in the properties of bk_trans_video_framerate.dll is the one the
 * library announces in its information line, and the one the build declares (argv[1]). Read
 * with the Windows version API, as Explorer reads it. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "tests/windows/frc_dll.h"

/* A failed check is counted and the run goes on, so one run can report several mismatches; main
   turns any count above zero into exit status 1. */
static int failures;

static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

/* The context is the caller's text buffer, which needs room for what follows the prefix. The line
   is cut to 63 characters, so at most 51 and the terminator are copied, and main's 64 bytes are
   enough. Lines without the prefix leave the buffer as it was. */
static void keep_version(void* context, const char* format, ...) {
    char line[64];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (strncmp(line, "  Version:  ", 12) == 0) strcpy((char*)context, line + 12);
}

/* The version text of the library's information line, from a field-doubling instance. */
static void announced_version(const frc_dll* dll, char* version) {
    frc_callbacks callbacks;
    frc_v_settings settings;
    frc_out_video* instance;
    memset(&callbacks, 0, sizeof callbacks);
    callbacks.context = version;
    callbacks.print_info = keep_version;
    memset(&settings, 0, sizeof settings);
    /* The output rate stays zero, since field doubling is asked for instead of a target rate. */
    settings.in_rate_num = 25;
    settings.in_rate_den = 1;
    settings.field_doubling = 1;
    settings.width = 8;
    settings.height = 2;
    settings.in_stride = 8;
    settings.out_stride = 8;
    settings.fourcc = 0x59415247u; /* "GRAY" */
    /* The information lines are printed while New runs, so the version is in place when it
       returns; neither Init nor a frame is needed. */
    instance = dll->new_instance(&callbacks, &settings);
    check(instance != NULL, "New makes an instance");
    dll->free_instance(instance);
}

static void check_string(const void* info, const wchar_t* name, const char* expected) {
    wchar_t query[80];
    wchar_t wanted[80];
    wchar_t* value = NULL;
    UINT length = 0;
    char what[120];
    /* The strings are looked up under language 0409 (US English) and code page 04B0 (Unicode),
       both in hexadecimal. Strings filed under another pair would not be found. */
    swprintf(query, 80, L"\\StringFileInfo\\040904B0\\%ls", name);
    swprintf(wanted, 80, L"%hs", expected);
    snprintf(what, sizeof what, "%ls is \"%s\"", name, expected);
    /* The value points into the info block, so it is not freed here and lasts only as long as that
       block. A failed lookup stops before wcscmp can read a null value. */
    check(VerQueryValueW(info, query, (void**)&value, &length) && wcscmp(value, wanted) == 0, what);
}

int main(int argc, char** argv) {
    frc_dll dll;
    wchar_t path[MAX_PATH];
    char version[64] = "";
    unsigned parts[4] = {0, 0, 0, 0};
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    DWORD size;
    void* info;

    if (argc != 2) {
        fprintf(stderr, "usage: version_resource <version the build declares>\n");
        return 2;
    }
    if (frc_dll_load(&dll) != 0) return 1;
    /* If no version line arrives, the text stays empty and both checks below fail. */
    announced_version(&dll, version);
    check(strcmp(version, argv[1]) == 0, "the information line gives the declared version");
    check(sscanf(version, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]) == 4,
          "the version has four numbers");
    printf("the library announces %s, the build declares %s\n", version, argv[1]);

    /* The path comes from the loaded module, so the resource read is that of the very DLL that
       announced the version. */
    GetModuleFileNameW(dll.module, path, MAX_PATH);
    size = GetFileVersionInfoSizeW(path, NULL);
    check(size != 0, "the DLL has a version resource");
    info = size ? malloc(size) : NULL;
    if (!info || !GetFileVersionInfoW(path, 0, size, info)) {
        check(0, "GetFileVersionInfo reads it");
        frc_dll_unload(&dll);
        return 1;
    }

    check(VerQueryValueW(info, L"\\", (void**)&fixed, &length) && length == sizeof *fixed &&
              fixed->dwSignature == VS_FFI_SIGNATURE,
          "the resource has its fixed part");
    /* The pointer is still null when the root block was not found. */
    if (fixed) {
        check(fixed->dwFileVersionMS == (DWORD)(parts[0] << 16 | parts[1]) &&
                  fixed->dwFileVersionLS == (DWORD)(parts[2] << 16 | parts[3]),
              "the file version numbers");
        check(fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
                  fixed->dwProductVersionLS == fixed->dwFileVersionLS,
              "the product version numbers");
        check(fixed->dwFileType == VFT_DLL, "the file type is a DLL");
    }
    check_string(info, L"FileVersion", version);
    check_string(info, L"ProductVersion", version);
    check_string(info, L"OriginalFilename", "bk_trans_video_framerate.dll");

    free(info);
    frc_dll_unload(&dll);
    printf("%s\n", failures ? "the version resource is wrong" : "every check passed");
    return failures ? 1 : 0;
}

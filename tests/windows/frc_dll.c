#include "tests/windows/frc_dll.h"

#include <stdio.h>
#include <string.h>

/* GetProcAddress answers a generic FARPROC; the detour through void (*)(void) tells the compiler
 * that the conversion to the real type is meant. */
typedef void (*any_function)(void);

static any_function resolve(HMODULE module, const char* name, int* missing) {
    any_function function = (any_function)GetProcAddress(module, name);
    if (!function) {
        fprintf(stderr, "GetProcAddress(\"%s\") failed: error %lu\n", name, GetLastError());
        ++*missing;
    }
    return function;
}

/* Compiles only while a function type above agrees with the header's declaration; sizeof
 * keeps the comparison unevaluated, so nothing links against the import library. */
#define FRC_SAME_TYPE(type, function) (void)sizeof((type)0 == (function))

int frc_dll_load(frc_dll* dll) {
    int missing = 0;
    FRC_SAME_TYPE(frc_new_function, FRCOutVideoNew);
    FRC_SAME_TYPE(frc_free_function, FRCOutVideoFree);
    FRC_SAME_TYPE(frc_init_function, FRCOutVideoInit);
    FRC_SAME_TYPE(frc_done_function, FRCOutVideoDone);
    FRC_SAME_TYPE(frc_put_frame_function, FRCOutVideoPutFrame);
    FRC_SAME_TYPE(frc_update_settings_function, FRCOutVideoUpdateSettings);
    memset(dll, 0, sizeof *dll);
    dll->module = LoadLibraryA("bk_trans_video_framerate.dll");
    if (!dll->module) {
        fprintf(stderr, "LoadLibrary failed: error %lu\n", GetLastError());
        return 1;
    }
    dll->new_instance = (frc_new_function)resolve(dll->module, "FRCOutVideoNew", &missing);
    dll->free_instance = (frc_free_function)resolve(dll->module, "FRCOutVideoFree", &missing);
    dll->init = (frc_init_function)resolve(dll->module, "FRCOutVideoInit", &missing);
    dll->done = (frc_done_function)resolve(dll->module, "FRCOutVideoDone", &missing);
    dll->put_frame = (frc_put_frame_function)resolve(dll->module, "FRCOutVideoPutFrame", &missing);
    dll->update_settings =
        (frc_update_settings_function)resolve(dll->module, "FRCOutVideoUpdateSettings", &missing);
    if (missing) {
        frc_dll_unload(dll);
        return 1;
    }
    return 0;
}

void frc_dll_unload(frc_dll* dll) {
    if (dll->module) FreeLibrary(dll->module);
    memset(dll, 0, sizeof *dll);
}

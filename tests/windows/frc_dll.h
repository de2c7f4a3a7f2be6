/* bk_trans_video_framerate.dll as a Windows host sees it when it links nothing at build time:
 * loaded with LoadLibrary, its six functions resolved by name with GetProcAddress. */
#ifndef FRC_TESTS_WINDOWS_FRC_DLL_H
#define FRC_TESTS_WINDOWS_FRC_DLL_H

#include <windows.h>

#include "bk_trans_video_framerate.h"

/* The types of the six functions, as the public header declares them. */
typedef frc_out_video*(FRC_CALL* frc_new_function)(const frc_callbacks*, const frc_v_settings*);
typedef void(FRC_CALL* frc_free_function)(frc_out_video*);
typedef int32_t(FRC_CALL* frc_init_function)(frc_out_video*, frc_out_stream*);
typedef int32_t(FRC_CALL* frc_done_function)(frc_out_video*, int32_t);
typedef int32_t(FRC_CALL* frc_put_frame_function)(frc_out_video*, const void*, int32_t,
                                                  frc_frame_times*);
typedef int32_t(FRC_CALL* frc_update_settings_function)(frc_out_video*, const frc_v_settings*);

typedef struct frc_dll {
    HMODULE module;
    frc_new_function new_instance;
    frc_free_function free_instance;
    frc_init_function init;
    frc_done_function done;
    frc_put_frame_function put_frame;
    frc_update_settings_function update_settings;
} frc_dll;

/* Loads the DLL by its plain name, as hosts do (it is found beside the program), and resolves
 * all six names. Returns 0, or 1 after printing what is missing; then nothing stays loaded. */
int frc_dll_load(frc_dll* dll);

void frc_dll_unload(frc_dll* dll);

#endif /* FRC_TESTS_WINDOWS_FRC_DLL_H */

/*
 * Builds settings, picture descriptions and attached instances for tests. A test usually takes
 * settings first, derives both descriptions from them, and passes the same settings to
 * attached_instance.
 */
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

namespace frc::test {

frc_v_settings field_doubling_settings(std::uint32_t fourcc, std::int32_t width,
                                       std::int32_t height, std::int32_t in_stride,
                                       std::int32_t out_stride) {
    frc_v_settings settings{};
    settings.in_rate_num = 25;
    settings.in_rate_den = 1;
    settings.field_doubling = 1;
    settings.width = width;
    settings.height = height;
    settings.in_stride = in_stride;
    settings.out_stride = out_stride;
    settings.fourcc = fourcc;
    return settings;
}

// Differs from output_desc only in taking the input's stride and line order.
PictureDesc input_desc(const frc_v_settings& settings) {
    return {settings.width, settings.height, settings.in_stride, settings.fourcc,
            settings.in_bottom_up != 0};
}

PictureDesc output_desc(const frc_v_settings& settings) {
    return {settings.width, settings.height, settings.out_stride, settings.fourcc,
            settings.out_bottom_up != 0};
}

Instance attached_instance(const frc_v_settings& settings, RecordingStream& stream) {
    Instance instance(FRCOutVideoNew(nullptr, &settings));
    // EXPECT is used because a fatal ASSERT needs a function returning void; the null check on the
    // next line therefore has to stand on its own.
    EXPECT_NE(instance, nullptr) << "the settings were refused";
    if (instance && FRCOutVideoInit(instance.get(), stream.stream()) != 0) {
        ADD_FAILURE() << "FRCOutVideoInit failed";
        // Frees the unattached instance, so the caller only has to test for null.
        instance.reset();
    }
    return instance;
}

}  // namespace frc::test

// Round trips through the real ffmpeg and ffprobe: what frc writes is what they read, at the
// rate, frame count and field order it claims, with whole copies bit-exact.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"

namespace frc::tool::test {
namespace {

class WithFfmpeg : public testing::Test {
  protected:
    void SetUp() override {
        if (!on_path("ffmpeg") || !on_path("ffprobe")) {
            GTEST_SKIP() << "ffmpeg and ffprobe are not installed (tools/install-deps.sh installs "
                            "them): the round trips against them are skipped";
        }
    }

    // ffprobe's count, rate, field order and pixel format of the only stream of `file`.
    std::string probe(const std::string& file) {
        const Result result = dir_.run(
            "ffprobe -v error -count_frames -show_entries "
            "stream=r_frame_rate,nb_read_frames,field_order,pix_fmt -of default=nw=1 " +
            file);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return result.out;
    }

    // The frame checksums of `file`, in order.
    std::vector<std::string> framemd5(const std::string& file) {
        const Result result = dir_.run("ffmpeg -v error -i " + file + " -f framemd5 -");
        EXPECT_EQ(result.exit_code, 0) << result.err;
        std::vector<std::string> sums;
        std::istringstream lines(result.out);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty() || line[0] == '#') continue;
            sums.push_back(line.substr(line.rfind(',') + 2));
        }
        return sums;
    }

    void make_testsrc(const std::string& pixel_format, int frames, const std::string& size,
                      const std::string& file) {
        const Result result =
            dir_.run("ffmpeg -v error -f lavfi -i testsrc2=size=" + size +
                     ":rate=24000/1001 -frames:v " + std::to_string(frames) + " -pix_fmt " +
                     pixel_format + " -strict -1 -f yuv4mpegpipe " + file);
        ASSERT_EQ(result.exit_code, 0) << result.err;
    }

    TempDir dir_;
};

struct RoundTrip {
    const char* pixel_format;
    const char* flags;
    const char* field_order;  // as ffprobe names it
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.pixel_format << " '" << c.flags << "'";
}

class FfmpegRoundTrip : public WithFfmpeg, public testing::WithParamInterface<RoundTrip> {};

// testsrc2 at 23.976 through a pipe into frc and on to 29.97: ffprobe reads the output rate, the
// exact count, the field order, and every frame that frc copied whole has the checksum of the
// input frame it came from.
TEST_P(FfmpegRoundTrip, ReadsWhatFrcClaims) {
    const RoundTrip& c = GetParam();
    make_testsrc(c.pixel_format, 48, "160x120", "in.y4m");
    const Result result = dir_.run(std::string("cat in.y4m | $FRC -q --rate 30000/1001 ") +
                                   c.flags + " --timings t.csv - out.y4m");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::string probed = probe("out.y4m");
    EXPECT_NE(probed.find("r_frame_rate=30000/1001"), std::string::npos) << probed;
    EXPECT_NE(probed.find("nb_read_frames=60"), std::string::npos) << probed;
    EXPECT_NE(probed.find(std::string("field_order=") + c.field_order), std::string::npos)
        << probed;
    EXPECT_NE(probed.find(std::string("pix_fmt=") + c.pixel_format), std::string::npos) << probed;

    const std::vector<std::string> input = framemd5("in.y4m");
    const std::vector<std::string> output = framemd5("out.y4m");
    ASSERT_EQ(input.size(), 48u);
    ASSERT_EQ(output.size(), 60u);
    ASSERT_EQ(std::set<std::string>(input.begin(), input.end()).size(), input.size())
        << "testsrc2 repeated a frame: the checksums would prove nothing";
    const std::vector<Timing> timings = parse_timings(read_file(dir_.file("t.csv")));
    ASSERT_EQ(timings.size(), 60u);
    int whole = 0;
    for (std::size_t i = 0; i < timings.size(); ++i) {
        if (timings[i].kind != "whole") {
            // A woven frame mixes two moving pictures and equals no input frame.
            EXPECT_EQ(std::set<std::string>(input.begin(), input.end()).count(output[i]), 0u) << i;
            continue;
        }
        ++whole;
        EXPECT_EQ(output[i], input[static_cast<std::size_t>(timings[i].even_frame)])
            << "output frame " << i;
    }
    EXPECT_GT(whole, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FfmpegRoundTrip,
    testing::Values(RoundTrip{"yuv420p", "", "tt"}, RoundTrip{"yuv420p", "--bff", "bb"},
                    RoundTrip{"yuv420p", "--progressive --whole-frames", "progressive"},
                    RoundTrip{"yuv422p", "--progressive", "tt"},
                    RoundTrip{"yuv444p", "--keep-field-parity", "tt"},
                    RoundTrip{"yuv420p10le", "", "tt"}, RoundTrip{"yuv422p12le", "--bff", "bb"},
                    RoundTrip{"yuv444p16le", "", "tt"}, RoundTrip{"gray", "", "tt"},
                    RoundTrip{"gray16le", "--progressive --whole-frames", "progressive"}));

// 240 frames of 23.976 give exactly as many frames of 29.97 as ffmpeg's fps filter makes: 300.
TEST_F(WithFfmpeg, EndOfStreamCountMatchesTheFpsFilter) {
    make_testsrc("yuv420p", 240, "16x16", "in.y4m");
    const Result ffmpeg =
        dir_.run("ffmpeg -v error -i in.y4m -vf fps=30000/1001 -f yuv4mpegpipe ff.y4m");
    ASSERT_EQ(ffmpeg.exit_code, 0) << ffmpeg.err;
    const Result frc = dir_.run("$FRC -q --rate 30000/1001 in.y4m out.y4m");
    ASSERT_EQ(frc.exit_code, 0) << frc.err;
    const std::string by_ffmpeg = probe("ff.y4m");
    const std::string by_frc = probe("out.y4m");
    EXPECT_NE(by_ffmpeg.find("nb_read_frames=300"), std::string::npos) << by_ffmpeg;
    EXPECT_NE(by_frc.find("nb_read_frames=300"), std::string::npos) << by_frc;
}

// The README's pipe, with ffmpeg on both sides.
TEST_F(WithFfmpeg, ThePipeOfTheReadme) {
    const Result result = dir_.run(
        "ffmpeg -v error -f lavfi -i testsrc2=size=160x120:rate=24000/1001 -frames:v 24 -f "
        "yuv4mpegpipe - "
        "| $FRC -q --rate 30000/1001 - - | ffmpeg -v error -f yuv4mpegpipe -i - -f framemd5 "
        "sums.txt");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    int frames = 0;
    std::istringstream lines(read_file(dir_.file("sums.txt")));
    for (std::string line; std::getline(lines, line);) frames += !line.empty() && line[0] != '#';
    EXPECT_EQ(frames, 30);
}

// frc demo with no argument writes a clip that ffprobe reads as 29.97 frames per second.
TEST_F(WithFfmpeg, TheDemoClipPlaysAt2997) {
    const Result result = dir_.run("$FRC demo -q");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::string probed = probe("frc-demo.y4m");
    EXPECT_NE(probed.find("r_frame_rate=30000/1001"), std::string::npos) << probed;
    EXPECT_NE(probed.find("nb_read_frames=60"), std::string::npos) << probed;
    EXPECT_NE(probed.find("field_order=tt"), std::string::npos) << probed;
}

}  // namespace
}  // namespace frc::tool::test

// Round trips through the real ffmpeg and ffprobe: what frc writes is what they read, at the
// rate, frame count and field order it claims, with whole copies bit-exact.
#include <gtest/gtest.h>

#include <algorithm>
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

struct RecipeCase {
    const char* name;
    const char* frc_flags;
    const char* video_options;  // of the encoding ffmpeg
    const char* field_order;    // as ffprobe names it
};

void PrintTo(const RecipeCase& c, std::ostream* os) {
    *os << c.name;
}

class TheRecipe : public WithFfmpeg, public testing::WithParamInterface<RecipeCase> {
  protected:
    bool has_encoder(const std::string& name) {
        return dir_.run("ffmpeg -v error -hide_banner -encoders | grep -q ' " + name + " '")
                   .exit_code == 0;
    }

    // Every audio packet of `file`: times, size, flags and the checksum of its bytes.
    std::string audio_packets(const std::string& file) {
        const Result result = dir_.run(
            "ffprobe -v error -select_streams a -show_data_hash MD5 -show_entries "
            "packet=pts,dts,duration,size,flags,data_hash -of csv=p=0 " +
            file);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return result.out;
    }
};

// The README's recipe for a file with sound: the video through frc, the sound copied from the
// source, woven output encoded as interlaced. ffprobe reads the rate, the field order frc's
// output has, the whole pass's count of frames, and the very audio packets of the source.
TEST_P(TheRecipe, KeepsTheSoundAndTheFieldOrder) {
    const RecipeCase& c = GetParam();
    for (const char* encoder : {"libx264", "aac"}) {
        if (!has_encoder(encoder))
            GTEST_SKIP() << "this ffmpeg has no " << encoder << " encoder for the source clip";
    }
    const Result source = dir_.run(
        "ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=24000/1001 -f lavfi -i "
        "sine=frequency=440:sample_rate=48000 -t 2 -c:v libx264 -pix_fmt yuv420p -c:a aac "
        "-shortest in.mp4");
    ASSERT_EQ(source.exit_code, 0) << source.err;
    const Result recipe = dir_.run(
        std::string("ffmpeg -v error -i in.mp4 -f yuv4mpegpipe - | $FRC -q --rate 30000/1001 ") +
        c.frc_flags +
        " - - | ffmpeg -v error -f yuv4mpegpipe -i - -i in.mp4 -map 0:v -map 1:a -c:a copy " +
        c.video_options + " out.mp4");
    ASSERT_EQ(recipe.exit_code, 0) << recipe.err;
    // The whole pass's count, as frc makes it from the same decoded frames.
    const Result whole = dir_.run(
        std::string("ffmpeg -v error -i in.mp4 -f yuv4mpegpipe - | $FRC -q --rate 30000/1001 ") +
        c.frc_flags + " - whole.y4m");
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    const std::size_t frames = parse_y4m(read_file(dir_.file("whole.y4m"))).frames.size();
    EXPECT_EQ(frames, 60u);

    const Result video = dir_.run(
        "ffprobe -v error -count_frames -select_streams v -show_entries "
        "stream=r_frame_rate,nb_read_frames,field_order -of default=nw=1 out.mp4");
    ASSERT_EQ(video.exit_code, 0) << video.err;
    EXPECT_NE(video.out.find("r_frame_rate=30000/1001"), std::string::npos) << video.out;
    EXPECT_NE(video.out.find("nb_read_frames=" + std::to_string(frames)), std::string::npos)
        << video.out;
    EXPECT_NE(video.out.find(std::string("field_order=") + c.field_order + "\n"), std::string::npos)
        << video.out;

    const std::string packets = audio_packets("in.mp4");
    EXPECT_GT(std::count(packets.begin(), packets.end(), '\n'), 80) << packets;
    EXPECT_EQ(audio_packets("out.mp4"), packets);
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, TheRecipe,
    testing::Values(RecipeCase{"H264TopFieldFirst", "",
                               "-c:v libx264 -flags +ildct+ilme -x264-params tff=1", "tt"},
                    RecipeCase{"H264BottomFieldFirst", "--bff",
                               "-c:v libx264 -flags +ildct+ilme -x264-params bff=1", "bb"},
                    RecipeCase{"Mpeg2TopFieldFirst", "",
                               "-c:v mpeg2video -flags +ildct+ilme -top 1", "tt"},
                    RecipeCase{"Mpeg2BottomFieldFirst", "--bff",
                               "-c:v mpeg2video -flags +ildct+ilme -top 0", "bb"},
                    RecipeCase{"H264WholeFrames", "--progressive --whole-frames", "-c:v libx264",
                               "progressive"}),
    [](const auto& info) { return std::string(info.param.name); });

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

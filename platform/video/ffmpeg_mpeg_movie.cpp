/** @file MPEG movies through FFmpeg: the program stream demuxer and the MPEG-1/2 video decoder, named, never probed. */
#include "platform/video/mpeg_movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>

#include <sys/stat.h>

namespace platform {

namespace {

// Lowers the last four characters byte by byte and compares them with ".mpg": "MOVIE.MPG" passes,
// while "a.mpeg" and any name shorter than four characters do not.
bool isMpgName(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".mpg";
}

/**
 * A regular file only (this module links nothing of ours): a folder is no movie, and the demuxer's
 * read of a pipe would wait for a writer.
 */
bool isRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Holds one open movie. open() makes the demuxer, packet and frame, and the first packet of a
// usable video stream makes the decoder. close() frees all of them, so open() on an open movie
// starts afresh.
class FfmpegMpegMovie final : public MpegMovie {
public:
    ~FfmpegMpegMovie() override { close(); }

    bool isReal() const override { return true; }

    bool open(const std::string& path, PixelLayout layout) override
    {
        close();
        if (!isMpgName(path) || !isRegularFile(path))
            return false;
        const AVInputFormat* demuxer = av_find_input_format("mpeg");
        if (demuxer == nullptr)
            return false;
        AVDictionary* options = nullptr;
        // Only the file protocol is allowed, so this demuxer context reads local files and nothing
        // else.
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int opened = avformat_open_input(&format_, path.c_str(), demuxer, &options);
        av_dict_free(&options);
        if (opened < 0) {
            // Put back to null so nextPicture() and close() treat the movie as not open.
            format_ = nullptr;
            return false;
        }
        layout_ = layout;
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        // A false here leaves the demuxer open until close() or the destructor frees it.
        return packet_ != nullptr && frame_ != nullptr;
    }

    bool nextPicture(MpegPicture& out) override
    {
        if (format_ == nullptr)
            return false;
        // Each turn first asks the decoder for a ready picture. EAGAIN means it needs more input,
        // so one packet is read and sent. After the demuxer ends, the null packet below drains the
        // decoder: it hands out its held pictures and then an end code, which returns false.
        for (;;) {
            if (decoder_ != nullptr) {
                const int got = avcodec_receive_frame(decoder_, frame_);
                if (got == 0)
                    return convert(out);
                if (got != AVERROR(EAGAIN))
                    return false; // the end, or a stream the decoder gave up on
            }
            if (ended_)
                return false;
            if (av_read_frame(format_, packet_) < 0) {
                ended_ = true;
                if (decoder_ == nullptr)
                    return false;
                avcodec_send_packet(decoder_, nullptr); // drain the pictures still held
                continue;
            }
            // The decoder is chosen by packets. While stream_ is -1, each packet's stream is tried
            // in turn, so the first MPEG video stream to deliver a packet is the one decoded.
            if (stream_ < 0)
                openDecoderFor(packet_->stream_index);
            if (packet_->stream_index == stream_ && decoder_ != nullptr)
                avcodec_send_packet(decoder_, packet_);
            // Packets of other streams are dropped here, and the packet is emptied each turn
            // before the next read.
            av_packet_unref(packet_);
        }
    }

    double frameRate() const override
    {
        // 25 is kept until the decoder has set a positive numerator and denominator.
        if (decoder_ != nullptr && decoder_->framerate.num > 0 && decoder_->framerate.den > 0)
            return av_q2d(decoder_->framerate);
        return 25.0;
    }

    void close() override
    {
        // Each free call leaves its pointer null, so close() may run twice (open() and then the
        // destructor). ended_ is reset so the next open() reads again.
        sws_freeContext(scaler_);
        scaler_ = nullptr;
        avcodec_free_context(&decoder_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        if (format_ != nullptr)
            avformat_close_input(&format_);
        stream_ = -1;
        ended_ = false;
    }

private:
    void openDecoderFor(int index)
    {
        // stream_index comes from the packet, so it is checked against the stream count before
        // indexing.
        if (index < 0 || static_cast<unsigned>(index) >= format_->nb_streams)
            return;
        const AVCodecParameters* parameters = format_->streams[index]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_VIDEO)
            return;
        // The program stream demuxer names MPEG video as MPEG-2; the same decoder reads MPEG-1.
        if (parameters->codec_id != AV_CODEC_ID_MPEG1VIDEO && parameters->codec_id != AV_CODEC_ID_MPEG2VIDEO)
            return;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (codec == nullptr)
            return;
        decoder_ = avcodec_alloc_context3(codec);
        if (decoder_ == nullptr || avcodec_parameters_to_context(decoder_, parameters) < 0 ||
            avcodec_open2(decoder_, codec, nullptr) < 0) {
            // This also nulls decoder_ and leaves stream_ at -1, so the next packet's stream is
            // tried again.
            avcodec_free_context(&decoder_);
            return;
        }
        stream_ = index;
    }

    // Converts the decoder's pixel format to little-endian RGB565 or RGB555 at the same size;
    // point sampling is enough since nothing is scaled. The cached scaler is reused while size and
    // formats stay the same.
    bool convert(MpegPicture& out)
    {
        const int w = frame_->width;
        const int h = frame_->height;
        if (w <= 0 || h <= 0)
            return false;
        const AVPixelFormat target = layout_ == PixelLayout::Rgb565 ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_RGB555LE;
        scaler_ = sws_getCachedContext(scaler_, w, h, static_cast<AVPixelFormat>(frame_->format), w, h, target,
                                       SWS_POINT, nullptr, nullptr, nullptr);
        if (scaler_ == nullptr)
            return false;
        out.width = w;
        out.height = h;
        out.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(out.pixels.data()), nullptr, nullptr, nullptr};
        // Rows are packed at two bytes a pixel: a 352-wide picture has 704-byte rows and 352 x 240
        // = 84480 values in all.
        int pitches[4] = {w * 2, 0, 0, 0};
        sws_scale(scaler_, frame_->data, frame_->linesize, 0, h, planes, pitches);
        // Releases the decoded buffers now rather than holding them until the next receive.
        av_frame_unref(frame_);
        return true;
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int stream_ = -1;
    // True once the demuxer has ended and the drain packet was sent; it keeps av_read_frame from
    // being called again.
    bool ended_ = false;
    PixelLayout layout_ = PixelLayout::Rgb555;
};

} // namespace

std::unique_ptr<MpegMovie> makeFfmpegMpegMovie()
{
    return std::make_unique<FfmpegMpegMovie>();
}

} // namespace platform

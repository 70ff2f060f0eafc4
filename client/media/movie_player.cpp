/** @file The movie player: container, read-ahead, decode loop, sound stream and presentation. */
#include "client/media/movie_player.h"

#include "client/core/frame_damage.h"
#include "client/core/kz_report.h"
#include "client/data/language_manager.h"
#include "platform/clock/clock.h"
#include "platform/fs/path.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace movie {

namespace {

// These three are set only through the Set* functions below. DrawMovieSubtitle draws only when all
// three are set.
MovieTextDraw g_textDraw;
MovieTextMeasure g_textMeasure;
const LanguageSection* g_textSection = nullptr;

// When the player has no clock, it falls back to one static system clock shared by all players.
platform::Clock& clockOf(const MoviePlayer& p)
{
    static platform::SystemClock systemClock;
    return p.clock != nullptr ? *p.clock : systemClock;
}

// Compares the first four bytes of the tag against each given tag and skips the null ones. For
// example, tagIs(tag, "SEND") checks only one tag.
bool tagIs(const uint8_t* tag, const char* a, const char* b = nullptr, const char* c = nullptr,
           const char* d = nullptr)
{
    for (const char* t : {a, b, c, d})
        if (t != nullptr && std::memcmp(tag, t, 4) == 0)
            return true;
    return false;
}

// Returns the kind number that DecodeMovieFrame switches on, with two tags for each kind. It
// returns 0 when the tag is not video.
int videoKind(const uint8_t* tag)
{
    if (tagIs(tag, "kVGT", "TGVk")) return 1;
    if (tagIs(tag, "fVGT", "TGVf")) return 2;
    if (tagIs(tag, "pQGT", "MVQf")) return 3;
    if (tagIs(tag, "pIQT", "VQ2f")) return 4;
    return 0;
}

// Moves past the payload without reading it. fseek takes a long, hence the cast.
bool skipPayload(std::FILE* f, size_t n)
{
    return std::fseek(f, static_cast<long>(n), SEEK_CUR) == 0;
}

// Setting endOfFile and returning kChunkEnd makes callers treat a damaged chunk exactly like the
// end of the file.
int damaged(MovieDecoder& d, const char* what)
{
    KZReport::warning("Movie: %s; the movie stops here.\n", what);
    d.endOfFile = true;
    return kChunkEnd;
}

/** From here on the stream plays by the clock alone, from the play position `from`. */
void simulateFrom(MovieDecoder& d, uint32_t from)
{
    d.noSound = true;
    d.simulatedPlay = from;
    // The simulated byte count restarts from this tick, so RunMovieAudioPass's position continues
    // from `from` instead of jumping.
    d.simulatedTick = clockOf(*d.player).tickCount();
    d.simulatedBytes = 0;
}

/**
 * One pass of the sound stream. What the device throws ends the movie's sound, not the movie: the
 * stream goes on by the simulated clock, so the frames keep their pace.
 */
void runAudioPass(MovieDecoder& d)
{
    try {
        RunMovieAudioPass(d);
        return;
    } catch (const std::exception& e) {
        KZReport::warning("Movie: the sound device failed (%s); the movie goes on without it.\n", e.what());
    } catch (...) {
        KZReport::warning("Movie: the sound device failed; the movie goes on without it.\n");
    }
    // The simulation takes over at the write offset and the device's buffer is dropped. Later
    // passes then never write to the failed device.
    simulateFrom(d, d.writeOffset);
    d.streamBuffer.reset();
}

/** Sleeps on the player's clock; with inline sound, runs the sound passes that fell due. */
void movieSleep(MovieDecoder& d, uint32_t ms)
{
    platform::Clock& clock = clockOf(*d.player);
    clock.sleep(ms);
    // When the sound is not inline, the sound thread runs the passes and this is only a sleep.
    if (!d.player->inlineSound || !d.soundRunning)
        return;
    // Runs one pass for each 15 ms slot that has passed, which catches up after a long sleep. For
    // example, if nextPassTick is T and the clock reads T+40, passes run for T, T+15 and T+30.
    while (static_cast<int32_t>(clock.tickCount() - d.nextPassTick) >= 0) {
        runAudioPass(d);
        d.passCount.fetch_add(1);
        d.nextPassTick += 15;
    }
}

void readAudioChunk(MovieDecoder& d, size_t payload, int& result)
{
    MoviePlayer& p = *d.player;
    // Once the movie is judged to have no sound, audio chunks are skipped unread.
    if (p.audioPresent.load() == 0) {
        result = skipPayload(d.file, payload) ? kChunkError : damaged(d, "an audio chunk cannot be skipped");
        return;
    }
    if (payload > kMaxChunkPayload) {
        result = damaged(d, "an audio chunk is larger than 32768 bytes");
        return;
    }
    // The chunk buffer is kMaxChunkPayload bytes long (OpenMovie sizes it), and the payload was
    // checked against that size above.
    if (std::fread(d.buffers->chunk.data(), 1, payload, d.file) != payload) {
        result = damaged(d, "an audio chunk is cut short");
        return;
    }
    result = kChunkAudio;
    // Two audio chunks in a row mark the stream as clocked by its sound. From then on, each queued
    // audio chunk also advances readerFrame below.
    if (d.lastWasAudio)
        p.audioClocked.store(1);
    // A chunk longer than the stream buffer is written to it in pieces as the device plays: at
    // most 131072 bytes (a 32768-byte payload of IMA codes), well inside the ring.
    const size_t bytes = DecodedAudioLength(d.audio, d.buffers->chunk.data(), payload);
    size_t at = 0;
    const int queued = d.queuedAudio.load();
    // The slot at nextPlayIndex holds the oldest unplayed bytes, and new bytes must not overwrite
    // them.
    const size_t oldest = d.audioSlots[static_cast<size_t>(d.nextPlayIndex.load() % kSlotCount)].start;
    // One slot is always left free. The rewind covers the payload plus the 8-byte header, so
    // ReadMovieChunk reads the whole chunk again.
    if (queued >= kSlotCount - 1 || !PlaceInRing(kAudioRingSize, d.audioWrite, queued > 0, oldest, bytes, at)) {
        // Not played yet: read this chunk again on a later pass.
        std::fseek(d.file, -static_cast<long>(payload + 8), SEEK_CUR);
        result = kChunkNoRoom;
        return;
    }
    DecodeMovieAudioChunk(d.audio, d.adpcm, d.buffers->chunk.data(), payload, d.audioRing + at);
    AudioSlot& slot = d.audioSlots[static_cast<size_t>(d.audioWriteIndex.load() % kSlotCount)];
    slot.start = at;
    slot.length = bytes;
    slot.frame = d.readerFrame;
    slot.chunk = d.audioChunks.load();
    // full is stored after the slot's other fields, so a sound pass that sees it set also sees
    // those fields filled in.
    slot.full.store(true);
    d.audioWrite = at + bytes;
    d.audioWriteIndex.fetch_add(1);
    d.queuedAudio.fetch_add(1);
    d.audioChunks.fetch_add(1);
    if (p.audioClocked.load() != 0)
        ++d.readerFrame;
}

void readVideoChunk(MovieDecoder& d, size_t payload, int kind, int& result)
{
    // The chunk must fit the ring with room to spare, because PlaceInRing needs free space before
    // the oldest slot.
    if (payload >= kVideoRingSize) {
        result = damaged(d, "a video chunk is larger than the video ring");
        return;
    }
    size_t at = 0;
    const size_t oldest = d.videoSlots[static_cast<size_t>(d.videoReadIndex % kSlotCount)].start;
    if (d.queuedVideo >= kSlotCount - 1 ||
        !PlaceInRing(kVideoRingSize, d.videoWrite, d.queuedVideo > 0, oldest, payload, at)) {
        // Only the 8-byte header has been read at this point; the payload is read once room is
        // found.
        std::fseek(d.file, -8L, SEEK_CUR);
        result = kChunkNoRoom;
        return;
    }
    if (std::fread(d.videoRing + at, 1, payload, d.file) != payload) {
        result = damaged(d, "a video chunk is cut short");
        return;
    }
    VideoSlot& slot = d.videoSlots[static_cast<size_t>(d.videoWriteIndex % kSlotCount)];
    // The slot records the frame number of the video chunk. The decode loop later clears its kind
    // to 0 to mark it as used.
    slot = VideoSlot{at, payload, d.readerFrame, kind};
    d.videoWrite = at + payload;
    ++d.videoWriteIndex;
    ++d.queuedVideo;
    ++d.readerFrame;
    result = kChunkVideo;
}

void ensureFrames(MoviePlayer& p, int width, int height)
{
    // Double width doubles the pixels in each row. The buffers are reallocated and zeroed only
    // when the size changes, so frames of an unchanged size keep their contents, which kind 4
    // reads from the other buffer.
    const size_t unit = (p.flags & kMovieDoubleWidth) ? 2 : 1;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * unit;
    if (p.frames[0].size() == size && p.frameWidth == width && p.frameHeight == height)
        return;
    p.frameWidth = width;
    p.frameHeight = height;
    p.frames[0].assign(size, 0);
    p.frames[1].assign(size, 0);
}

FrameTarget targetOf(MoviePlayer& p)
{
    // The pitch is in pixels and equals the row width, doubled for wide frames.
    const int unit = (p.flags & kMovieDoubleWidth) ? 2 : 1;
    return FrameTarget{p.currentPixels(), p.frameWidth * unit, p.frameWidth, p.frameHeight};
}

// The upper limit on a decoded frame's width and height, checked before any frame buffer is
// allocated.
constexpr int kMaxFrameSide = 4096;

void closeFile(MovieDecoder& d)
{
    // A file the caller supplied through kMovieFileGiven stays open; only the pointer is cleared.
    if (d.file != nullptr && (d.player->flags & kMovieFileGiven) == 0)
        std::fclose(d.file);
    d.file = nullptr;
}

} // namespace

MoviePlayer::~MoviePlayer()
{
    // Joins the decode thread started by PlayMovie with kMovieOwnThread, so the player cannot be
    // destroyed under it.
    if (thread.joinable())
        thread.join();
}

void SetMovieTextDrawCallback(MovieTextDraw draw)
{
    g_textDraw = std::move(draw);
}

void SetMovieTextMeasureCallback(MovieTextMeasure measure)
{
    g_textMeasure = std::move(measure);
}

void SetMovieTextSection(const LanguageSection* section)
{
    g_textSection = section;
}

// Finds where len bytes go in a ring of ringSize bytes and sets `at` when they fit. New bytes must
// end strictly before oldest. For example, with a ring of 100, write 80, oldest 30 and len 25, the
// bytes do not fit at the end, and 25 < 30, so at becomes 0. With len 30, the call fails.
bool PlaceInRing(size_t ringSize, size_t write, bool anyQueued, size_t oldest, size_t len, size_t& at)
{
    if (len > ringSize)
        return false;
    // With nothing queued, the whole ring is free. The bytes go at write when they fit there, and
    // otherwise at 0.
    if (!anyQueued) {
        at = write + len <= ringSize ? write : 0;
        return true;
    }
    if (write >= oldest) {
        if (write + len <= ringSize) {
            at = write;
            return true;
        }
        if (len < oldest) {
            at = 0;
            return true;
        }
        return false;
    }
    if (write + len < oldest) {
        at = write;
        return true;
    }
    return false;
}

int ReadMovieChunk(MovieDecoder& d)
{
    uint8_t header[8];
    const size_t got = std::fread(header, 1, 8, d.file);
    // Zero bytes means a clean end of the file; between 1 and 7 bytes is a damaged header.
    if (got == 0) {
        d.endOfFile = true;
        return kChunkEnd;
    }
    if (got < 8)
        return damaged(d, "a chunk header is cut short");
    // The chunk size is little-endian in bytes 4 to 7 and includes the 8-byte header, so a size of
    // 8 means an empty payload.
    const uint32_t size = static_cast<uint32_t>(header[4]) | (static_cast<uint32_t>(header[5]) << 8) |
                          (static_cast<uint32_t>(header[6]) << 16) | (static_cast<uint32_t>(header[7]) << 24);
    if (size < 8)
        return damaged(d, "a chunk is shorter than its header");
    const size_t payload = size - 8;
    const uint8_t* tag = header;
    int result = kChunkError;
    if (tagIs(tag, "SCHl", "lHCS", "1SNh")) {
        if (payload > kMaxChunkPayload)
            return damaged(d, "an audio header is larger than 32768 bytes");
        if (std::fread(d.buffers->chunk.data(), 1, payload, d.file) != payload)
            return damaged(d, "an audio header is cut short");
        ParseMovieAudioHeader(d.buffers->chunk.data(), payload, d.audio);
        result = kChunkAudioHeader;
    } else if (tagIs(tag, "SEAD")) {
        if (payload > kMaxChunkPayload || !skipPayload(d.file, payload))
            return damaged(d, "an audio header is larger than 32768 bytes");
        // The payload of this header is skipped, and the fixed format from SeadAudioFormat is used
        // instead.
        d.audio = SeadAudioFormat();
        result = kChunkAudioHeader;
    } else if (tagIs(tag, "SNDC", "CDNS", "SCDl", "1SNd")) {
        readAudioChunk(d, payload, result);
    } else if (tagIs(tag, "SEND", "SCEl", "1SNe")) {
        result = kChunkEnd;
    } else if (tagIs(tag, "SCCl", "lCCS", "SCLl", "lLCS")) {
        if (payload > kMaxChunkPayload || !skipPayload(d.file, payload))
            return damaged(d, "a skipped chunk is larger than 32768 bytes");
        result = kChunkSkipped;
    } else if (const int kind = videoKind(tag); kind != 0) {
        readVideoChunk(d, payload, kind, result);
    } else {
        KZReport::warning("Movie: unknown chunk %02X %02X %02X %02X skipped.\n", tag[0], tag[1], tag[2], tag[3]);
        if (!skipPayload(d.file, payload))
            return damaged(d, "an unknown chunk cannot be skipped");
        result = kChunkError;
    }
    // A chunk that found no room leaves lastWasAudio unchanged, because it will be read again.
    if (result != kChunkNoRoom)
        d.lastWasAudio = result == kChunkAudio;
    return result;
}

void ReadAheadMovieChunks(MovieDecoder& d)
{
    MoviePlayer& p = *d.player;
    // Read-ahead pauses once more than 21 chunks of either kind are queued, and stops for good at
    // the end of the file.
    if (d.readerState == kChunkEnd || d.queuedAudio.load() > 21 || d.queuedVideo > 21)
        return;
    const int result = ReadMovieChunk(d);
    d.lastResult = result;
    d.readerState = result;
    // A video chunk followed by a second video chunk shows there is no sound, so audioPresent goes
    // to 0 and later audio chunks are skipped.
    if (result == kChunkVideo && p.audioPresent.load() != 0) {
        d.readerState = ReadMovieChunk(d);
        if (d.readerState == kChunkVideo)
            p.audioPresent.store(0);
    } else if (result == kChunkAudio && (p.audioClocked.load() == 0 || d.queuedAudio.load() < 22)) {
        d.readerState = ReadMovieChunk(d);
    }
}

int OpenMovie(const std::string& path, MovieDecoder& d)
{
    MoviePlayer& p = *d.player;
    d.endOfFile = false;
    // Returns 0 on success, 1 when there is no file, and 2 when the buffers cannot be allocated.
    if (p.flags & kMovieFileGiven) {
        d.file = p.file;
    } else {
        d.file = platform::openFile(path, "rb"); // a regular file only: a pipe would hold the start
    }
    if (d.file == nullptr)
        return 1;
    // The first four bytes are only peeked at: the file goes back to where it started, so
    // read-ahead begins at the first chunk.
    d.firstChunk = std::ftell(d.file);
    uint8_t tag[4] = {};
    const size_t got = std::fread(tag, 1, 4, d.file);
    std::fseek(d.file, d.firstChunk, SEEK_SET);
    // Only the three tags listed here count as sound at the start of the movie; read-ahead may
    // clear this flag later.
    p.audioPresent.store(got == 4 && tagIs(tag, "SEAD", "1SNh", "SCHl") ? 1 : 0);
    // Every byte of a ring is written by the reader before a slot publishes it.
    if (p.buffers == nullptr && d.ownBuffers == nullptr)
        d.ownBuffers.reset(new (std::nothrow) MovieBuffers);
    d.buffers = p.buffers != nullptr ? p.buffers : d.ownBuffers.get();
    if (d.buffers == nullptr)
        return 2;
    MovieBuffers& buffers = *d.buffers;
    if (buffers.video == nullptr)
        buffers.video.reset(new (std::nothrow) uint8_t[kVideoRingSize]);
    if (buffers.audio == nullptr)
        buffers.audio.reset(new (std::nothrow) uint8_t[kAudioRingSize]);
    d.videoRing = buffers.video.get();
    d.audioRing = buffers.audio.get();
    if (d.videoRing == nullptr || d.audioRing == nullptr)
        return 2;
    // Kept between movies as it is: a chunk's bytes are read into it before they are used.
    if (d.buffers->chunk.size() != kMaxChunkPayload)
        d.buffers->chunk.assign(kMaxChunkPayload, 0);
    d.readerState = 4;
    // Read ahead: with sound until 21 audio chunks wait, without until 20 frames do.
    for (int guard = 0; guard < 256 && d.readerState != kChunkEnd; ++guard) {
        if (p.audioPresent.load() != 0 ? d.queuedAudio.load() >= 21 : d.queuedVideo >= 20)
            break;
        ReadAheadMovieChunks(d);
        if (d.lastResult == kChunkNoRoom || d.readerState == kChunkNoRoom)
            break;
    }
    // When no frame was read ahead, the stream is treated as clocked by its sound from the start,
    // so every audio chunk advances the frame count.
    if (d.videoWriteIndex == 0)
        p.audioClocked.store(1);
    return 0;
}

void InitMovieVideo(MovieDecoder& d)
{
    MoviePlayer& p = *d.player;
    // The colour tables are built even for a movie that starts with sound only: its frames
    // would otherwise come out of empty tables.
    p.frames[0].clear();
    p.frames[1].clear();
    p.frameWidth = p.frameHeight = 0;
    p.currentFrame = 0;
    // Unless kMovieKeepBrightness is set, every movie starts at brightness 100, and the tables are
    // built for that value.
    if ((p.flags & kMovieKeepBrightness) == 0)
        p.format.brightness = 100;
    p.format.wide = (p.flags & kMovieDoubleWidth) != 0;
    MovieBuffers& buffers = *d.buffers;
    // The tables are rebuilt only when the format differs from the one they were built for, which
    // shared buffers remember between movies.
    if (buffers.colourFormat != p.format) {
        BuildMovieColourTables(buffers.colour, p.format);
        buffers.colourFormat = p.format;
    }
    d.work.colour = buffers.colour;
}

void ReleaseMovieVideo(MovieDecoder& d)
{
    // Dropping the palette state means a delta frame in the next movie waits for a new key frame.
    d.paletteFrames = PaletteFrameState{};
}

void DecodeMovieFrame(MovieDecoder& d, const VideoSlot& slot)
{
    MoviePlayer& p = *d.player;
    const uint8_t* payload = d.videoRing + slot.start;
    const size_t length = slot.length;
    const bool wide = (p.flags & kMovieDoubleWidth) != 0;
    PaletteFrameState& pal = d.paletteFrames;
    switch (slot.kind) {
    case 1: {
        KeyFrameHeader h;
        if (!ReadKeyFrameHeader(payload, length, h) || h.width <= 0 || h.height <= 0 || h.width > kMaxFrameSide ||
            h.height > kMaxFrameSide) {
            KZReport::warning("Movie: a damaged key frame is skipped.\n");
            return;
        }
        // The palette is applied before ensureFrames, so it is set even when the frame data that
        // follows fails to decode.
        ApplyKeyFramePalette(pal, payload, h, p.format.brightness);
        ensureFrames(p, h.width, h.height);
        if (!DecodeKeyFrame(pal, payload, length, h))
            return;
        BuildColourTable(pal, p.format);
        ExpandPicture(pal, p.currentPixels(), wide);
        break;
    }
    case 2:
        // A delta frame is used only after a key frame of the current frame size; otherwise it is
        // dropped.
        if (!pal.haveKeyFrame || pal.width != p.frameWidth || pal.height != p.frameHeight)
            return;
        if (DecodeDeltaFrame(pal, payload, length))
            ExpandPicture(pal, p.currentPixels(), wide);
        break;
    case 3:
    case 4: {
        TransformHeader h;
        if (!ReadTransformHeader(payload, length, h) || h.width <= 0 || h.height <= 0 || h.width > kMaxFrameSide ||
            h.height > kMaxFrameSide || h.width % 16 != 0 || h.height % 16 != 0) {
            KZReport::warning("Movie: a transform frame of a size that is no multiple of 16 is skipped.\n");
            return;
        }
        ensureFrames(p, h.width, h.height);
        if (slot.kind == 3)
            DecodeTransformFrame(d.work, payload, length, targetOf(p), wide);
        else
            DecodeIntraFrame(d.work, payload, length, targetOf(p), p.frames[p.currentFrame ^ 1].data(), wide);
        break;
    }
    default: break;
    }
}

void DrawMovieSubtitle(MovieDecoder& d)
{
    MoviePlayer& p = *d.player;
    if (g_textSection == nullptr || !g_textDraw || !g_textMeasure || p.frames[p.currentFrame].empty())
        return;
    int32_t index = -1;
    // The subtitle is chosen by the loop's frame counter, which counts passes as well as frames.
    const CUnicodeString* text = g_textSection->getStrForFrame(p.frameCounter.load(), index);
    if (text == nullptr)
        return;
    const int width = g_textMeasure(*text);
    const int unit = (p.flags & kMovieDoubleWidth) ? 2 : 1;
    // The subtitle area, cut to the frame surface so a small frame is never written past.
    MovieClip clip{0, 0, std::min(639, p.frameWidth * unit - 1), std::min(469, p.frameHeight - 1)};
    // The x position centres the text on 640 pixels, whatever the frame's width. A text 200 pixels
    // wide starts at x 220 and is drawn at y 200 in colour 31.
    g_textDraw(p.currentPixels(), p.frameWidth * unit, *text, (640 - width) / 2, 200, 31, clip);
}

void PresentFrameTo(const MoviePlayer& p, const uint16_t* frame, const PresentTarget& t)
{
    const int unit = (p.flags & kMovieDoubleWidth) ? 2 : 1;
    const int sourceWidth = p.frameWidth * unit;
    const int sourceHeight = p.frameHeight;
    if (frame == nullptr || sourceWidth <= 0 || sourceHeight <= 0 || t.pixels == nullptr)
        return;
    // The display size replaces the frame size only when its flag is set. Width counts pixels and
    // doubles with kMovieDoubleWidth.
    int width = ((p.flags & kMovieUseDisplayWidth) ? p.displayWidth : p.frameWidth) * unit;
    int height = (p.flags & kMovieUseDisplayHeight) ? p.displayHeight : p.frameHeight;
    const bool doubled = (p.flags & (kMovieDoubleHeight | kMovieDoubleHeightInterlaced)) != 0;
    if (doubled)
        height *= 2;
    if (width <= 0 || height <= 0)
        return;
    // For example, a width of 320 on a target 640 wide starts at column 160. Negative positions
    // are cut off by the row and column limits below.
    int left = (p.flags & kMovieCentreX) ? (t.width - width) / 2 : 0;
    int top = (p.flags & kMovieCentreY) ? (t.height - height) / 2 : 0;
    if (p.flags & kMovieOffsetX) left += p.xOffset;
    if (p.flags & kMovieOffsetY) top += p.yOffset;
    // Each destination row takes its source row; a frame row goes to two display rows when
    // doubled, or to every other one (leaving those between as they are).
    const int rowsPerSource = doubled ? 2 : 1;
    for (int row = 0; row < height; ++row) {
        const int y = top + row;
        if (y < 0 || y >= t.height)
            continue;
        // With only the interlaced flag set, odd rows are skipped, so every other display row
        // keeps what it showed before.
        if ((p.flags & kMovieDoubleHeightInterlaced) && (p.flags & kMovieDoubleHeight) == 0 && row % 2 == 1)
            continue;
        // Nearest-row scaling. For example, 240 frame rows doubled to 480 give rowsPerSource 2, so
        // row 7 takes frame row 7 / 2 * 240 / 240 = 3.
        const int sourceRow = static_cast<int>(static_cast<int64_t>(row / rowsPerSource) * sourceHeight /
                                               (height / rowsPerSource));
        const uint16_t* src = frame + static_cast<size_t>(sourceRow) * static_cast<size_t>(sourceWidth);
        uint16_t* dst = t.pixels + static_cast<size_t>(y) * static_cast<size_t>(t.pitch);
        const int from = std::max(0, -left);
        const int to = std::min(width, t.width - left);
        // When the width is unscaled, each visible run of pixels is copied as a block. Otherwise
        // each column takes the nearest source pixel, x * sourceWidth / width.
        if (width == sourceWidth) {
            if (to > from)
                std::memcpy(dst + left + from, src + from, static_cast<size_t>(to - from) * 2);
        } else {
            for (int x = from; x < to; ++x)
                dst[left + x] = src[static_cast<int64_t>(x) * sourceWidth / width];
        }
    }
}

void PresentMovieFrame(MovieDecoder& d)
{
    MoviePlayer& p = *d.player;
    // With kMovieMemoryOnly the frame stays in the player's buffer and is never put on screen.
    if ((p.flags & kMovieMemoryOnly) || p.window == nullptr || p.frames[p.currentFrame].empty())
        return;
    platform::FrameSurface surface;
    if (!p.window->lockSurface(surface))
        return;
    PresentFrameTo(p, p.currentPixels(),
                   PresentTarget{surface.pixels, surface.pitchPixels, surface.width, surface.height});
    p.window->presentSurface();
    // The surface shows the movie: the next present of the back buffer copies it whole.
    framedamage::MarkWhole();
}

void SwapMovieFrames(MovieDecoder& d)
{
    d.player->currentFrame ^= 1;
}

// ---- sound ----

void InitMovieAudio(MovieDecoder& d)
{
    MoviePlayer& p = *d.player;
    // The stream size is 32768 bytes unless the caller asks for a size of its own.
    // CreateMovieSoundBuffer may replace it with the device's size.
    d.streamSize = (p.flags & kMovieCallerBuffer) && p.callerBufferSize > 0 ? p.callerBufferSize : 32768;
}

void CreateMovieSoundBuffer(MovieDecoder& d)
{
    MoviePlayer& p = *d.player;
    d.streamBuffer.reset();
    // A device buffer is made only when kMoviePlaySound is set and a device is installed. Without
    // one, the size falls back to 32768 and the position is simulated.
    if ((p.flags & kMoviePlaySound) && p.sound != nullptr)
        d.streamBuffer = p.sound->createStreamBuffer(d.audio.rate, d.streamSize);
    if (d.streamBuffer != nullptr)
        d.streamSize = d.streamBuffer->size();
    else
        d.streamSize = 32768;
    if (d.buffers->silence.size() != d.streamSize) // only ever zeros: kept while the size holds
        d.buffers->silence.assign(d.streamSize, 0);
    d.writeOffset = 0;
    d.slotWritten = 0;
    // The simulation always starts at position 0. noSound then goes back to false whenever a
    // device buffer exists.
    simulateFrom(d, 0); // used without a device
    d.noSound = d.streamBuffer == nullptr;
    d.streamActive.store(true);
}

void ReleaseMovieSoundBuffer(MovieDecoder& d)
{
    d.streamActive.store(false);
    d.streamBuffer.reset();
}

// The pass does nothing before CreateMovieSoundBuffer or after ReleaseMovieSoundBuffer.
void RunMovieAudioPass(MovieDecoder& d)
{
    if (!d.streamActive.load())
        return;
    const uint32_t size = d.streamSize;
    uint32_t play = 0;
    if (d.noSound) {
        // The bytes the stream's rate plays in the time since the simulation began (four a stereo
        // frame), whatever the passes take; a late pass catches up by at most half the buffer.
        const uint64_t rate = d.audio.rate > 0 ? static_cast<uint64_t>(d.audio.rate) : 22050u;
        const uint32_t elapsed = clockOf(*d.player).tickCount() - d.simulatedTick;
        // The due byte count is rounded down to whole 4-byte frames. For example, 100 ms at 22050
        // Hz gives 100 * 22050 * 4 / 1000 = 8820 bytes. With a 32768-byte buffer, a single step is
        // capped at 16384 bytes.
        const uint64_t due = static_cast<uint64_t>(elapsed) * rate * 4 / 1000 / 4 * 4;
        const uint64_t step = std::min<uint64_t>(due - std::min(due, d.simulatedBytes), size / 2 / 4 * 4);
        d.simulatedBytes += step;
        play = static_cast<uint32_t>((d.simulatedPlay + d.simulatedBytes) % size);
    } else {
        play = d.streamBuffer->playPosition() % size;
        // A device whose cursor stands still for a second would hold the movie for ever: the
        // movie goes on with the simulated clock.
        d.stalledPasses = play == d.lastPlay ? d.stalledPasses + 1 : 0;
        d.lastPlay = play;
        // A cursor that stands still for more than 66 passes in a row triggers the simulation. At
        // one pass every 15 ms, that is about a second.
        if (d.stalledPasses > 66) {
            KZReport::warning("Movie: the sound device does not play; the movie goes on without it.\n");
            simulateFrom(d, play);
        }
    }
    // The bytes the device has played since the last write. A chunk goes in as much of it as
    // there is room for, the rest on later passes: a device whose cursor moves a period at a time
    // may never show a whole chunk's worth of room at once. Pieces are whole stereo frames.
    uint32_t room = (play + size - d.writeOffset) % size;
    room -= room % 4;
    bool finished = false;
    while (d.queuedAudio.load() > 0) {
        AudioSlot& slot = d.audioSlots[static_cast<size_t>(d.nextPlayIndex.load() % kSlotCount)];
        if (!slot.full.load())
            break;
        const auto piece = static_cast<uint32_t>(std::min<size_t>(room, slot.length - d.slotWritten));
        if (piece > 0) {
            if (d.streamBuffer != nullptr)
                d.streamBuffer->write(d.writeOffset, d.audioRing + slot.start + d.slotWritten, piece);
            d.writeOffset = (d.writeOffset + piece) % size;
            d.slotWritten += piece;
            room -= piece;
        }
        // A partly written chunk leaves audioClock unchanged until its last byte goes out.
        if (d.slotWritten < slot.length)
            return; // the rest when the device has played more
        d.slotWritten = 0;
        const int frame = slot.frame;
        slot.full.store(false);
        d.nextPlayIndex.fetch_add(1);
        // The clock jumps to the frame that the reader recorded for this chunk, which is the frame
        // the video must keep up with.
        d.audioClock.store(frame);
        d.queuedAudio.fetch_sub(1);
        finished = true;
    }
    if (finished)
        return;
    // When no chunk finished on this pass, the free room is filled with silence and the clock
    // still moves on by one, so the frames never wait for sound that is not there.
    if (d.streamBuffer != nullptr && room > 0)
        d.streamBuffer->write(d.writeOffset, d.buffers->silence.data(), room);
    d.writeOffset = (d.writeOffset + room) % size;
    d.audioClock.fetch_add(1);
}

int StartMovieAudioThread(MovieDecoder& d)
{
    MoviePlayer& p = *d.player;
    d.runFlag.store(1);
    d.soundRunning = true;
    // Inline sound starts no thread. movieSleep runs the first pass 15 ms from now.
    if (p.inlineSound) {
        d.nextPassTick = clockOf(p).tickCount() + 15;
        return 0;
    }
    try {
        d.soundThread = std::thread([&d] {
            platform::Clock& clock = clockOf(*d.player);
            clock.sleep(15);
            for (;;) {
                // A 0 in runFlag, stored by StopMovieAudioThread, is the only way the thread ends.
                // The exchange sets runFlag back to 1 on each check.
                if (d.runFlag.exchange(1) == 0)
                    return;
                runAudioPass(d);
                d.passCount.fetch_add(1);
                clock.sleep(15);
            }
        });
    } catch (...) {
        d.soundRunning = false;
        return 1;
    }
    return 0;
}

int StopMovieAudioThread(MovieDecoder& d)
{
    if (!d.soundRunning)
        return 1;
    d.runFlag.store(0);
    if (d.soundThread.joinable())
        d.soundThread.join();
    d.soundRunning = false;
    return 0;
}

// ---- the loop ----

void RunMovieDecodeLoop(MoviePlayer& p)
{
    MovieDecoder& d = *p.decoder;
    platform::Clock& clock = clockOf(p);
    // When the sound cannot start, the loop body is skipped and the state goes straight to
    // kMovieLoopEnded.
    if (StartMovieAudioThread(d) == 0) {
        p.lateness = 0;
        d.startTick = clock.tickCount();
        p.state.store(kMovieStarting);
        // The window's hook between frames, every 10 ms of the clock at most: true stops the movie.
        uint32_t lastWaitHook = clock.tickCount();
        const auto waitHookSaysStop = [&] {
            if (!p.waitHook || static_cast<int32_t>(clock.tickCount() - lastWaitHook) < 10)
                return false;
            lastWaitHook = clock.tickCount();
            return p.waitHook() != 0;
        };
        // What the window's hooks or a decoder throw ends the movie, not the program: the sound
        // thread is stopped and everything freed as at its end.
        try {
            for (;;) {
                // Each pass claims the running state and acts on the state it replaced. A pause
                // spins until another state is stored; kMovieStarting only leads to one more pass.
                int old = p.state.exchange(kMovieRunning);
                if (old == kMoviePaused) {
                    p.state.store(kMoviePaused);
                    while ((old = p.state.load()) == kMoviePaused)
                        movieSleep(d, 20);
                    p.state.store(old == kMovieStopRequested ? kMovieStopRequested : kMovieRunning);
                }
                if (old == kMovieStopRequested)
                    break;
                if (old != kMovieRunning)
                    continue;
                movieSleep(d, 0);
                ReadAheadMovieChunks(d);
                // The device buffer is created on the first pass that finds sound, after the audio
                // header has been read ahead.
                if (!d.streamActive.load() && p.audioPresent.load() != 0) {
                    CreateMovieSoundBuffer(d);
                    d.audioClock.store(0);
                }
                VideoSlot& slot = d.videoSlots[static_cast<size_t>(d.videoReadIndex % kSlotCount)];
                bool stop = false;
                if (slot.kind != 0) {
                    // When the frames lag the sound by more than one, frames are not shown.
                    // Transform frames (kinds 3 and 4) are dropped completely.
                    if (p.lateness > 1) {
                        if (slot.kind <= 2)
                            DecodeMovieFrame(d, slot); // the next frame is coded against it; not shown
                    } else {
                        DecodeMovieFrame(d, slot);
                        DrawMovieSubtitle(d);
                        PresentMovieFrame(d);
                    }
                    if ((p.flags & kMovieFrameCallback) && p.callback && p.callback() != 0)
                        stop = true;
                    slot.kind = 0;
                    ++d.videoReadIndex;
                    --d.queuedVideo;
                    SwapMovieFrames(d);
                } else if (waitHookSaysStop()) {
                    stop = true;
                }
                // The counter advances on every pass, including passes with no frame, and the
                // sound wait below compares it with audioClock.
                p.frameCounter.fetch_add(1);
                if (stop)
                    break;
                // The end: the reader has used up the file and nothing it read waits. A pass whose
                // chunk queued no frame (a skipped chunk, sound after the sound went off) may empty
                // the queues while the file still holds frames.
                if (d.readerState == kChunkEnd && d.queuedVideo == 0 &&
                    (p.audioPresent.load() == 0 || d.queuedAudio.load() == 0))
                    break;
                if (p.audioPresent.load() != 0) {
                    // The loop waits while the frame count is ahead of audioClock minus 5, for at
                    // most 102 rounds of about 3 ms each. For example, with a frameCounter of 12
                    // and an audioClock of 15, it waits because 12 - 10 = 2.
                    for (int i = 0; i < 102 && p.frameCounter.load() - (d.audioClock.load() - 5) > 0; ++i) {
                        movieSleep(d, 0);
                        movieSleep(d, 3);
                        if (waitHookSaysStop()) {
                            stop = true;
                            break;
                        }
                    }
                    if (stop)
                        break;
                    // For example, with an audioClock of 20 and a frameCounter of 12, lateness
                    // becomes 3, so the next frame is decoded but not shown.
                    p.lateness = std::max(0, (d.audioClock.load() - 5) - p.frameCounter.load());
                }
            }
        } catch (const std::exception& e) {
            KZReport::warning("Movie: the movie stops here (%s).\n", e.what());
        } catch (...) {
            KZReport::warning("Movie: the movie stops here (an unknown exception).\n");
        }
        d.endTick = clock.tickCount();
        StopMovieAudioThread(d);
    }
    ReleaseMovieSoundBuffer(d);
    p.state.store(kMovieLoopEnded);
}

void CloseMovie(MoviePlayer& p)
{
    MovieDecoder* d = p.decoder;
    if (d == nullptr)
        return;
    // The elapsed time is saved before the decoder is deleted; it runs from the loop's start tick
    // to its end tick.
    p.elapsed = d->endTick - d->startTick;
    closeFile(*d);
    d->videoRing = nullptr;
    d->audioRing = nullptr;
    d->buffers = nullptr;
    d->ownBuffers.reset();
    ReleaseMovieSoundBuffer(*d);
    ReleaseMovieVideo(*d);
    p.state.store(kMovieFreed);
    // The pointer is cleared before the delete, so the player never keeps a pointer to a freed
    // decoder.
    p.decoder = nullptr;
    delete d;
}

MoviePlayer* PlayMovie(const std::string& path, platform::Window* window, MoviePlayer& p)
{
    // Returns &p only when the movie plays on its own thread. A movie played inline, or one that
    // fails to start, returns null.
    auto* d = new (std::nothrow) MovieDecoder;
    if (d == nullptr)
        return nullptr;
    d->player = &p;
    p.window = window;
    p.frames[0].clear();
    p.frames[1].clear();
    p.frameCounter.store(0);
    p.audioClocked.store(0);
    if (OpenMovie(path, *d) != 0) {
        KZReport::warning("Movie: %s cannot be opened.\n", path.c_str());
        closeFile(*d);
        delete d;
        return nullptr;
    }
    p.decoder = d;
    InitMovieAudio(*d);
    InitMovieVideo(*d);
    p.state.store(kMovieOpened);
    // The owning decode thread closes the movie itself at the end of its loop, unless CloseMovie
    // has already cleared p.decoder.
    d->owned = true;
    if (p.flags & kMovieOwnThread) {
        try {
            p.thread = std::thread([&p] {
                RunMovieDecodeLoop(p);
                if (p.decoder != nullptr && p.decoder->owned)
                    CloseMovie(p);
            });
        } catch (...) {
            CloseMovie(p);
            return nullptr;
        }
        // A loop that could not start its sound goes straight to 5: any state from 2 on will do.
        while (p.state.load() < kMovieRunning)
            clockOf(p).sleep(20);
        return &p;
    }
    // Without kMovieOwnThread, the movie plays to its end in the caller's thread and is closed
    // before this returns.
    RunMovieDecodeLoop(p);
    CloseMovie(p);
    return nullptr;
}

} // namespace movie

/** @file One sound channel: a 64 KB looping buffer refilled half by half from a sound's samples, and where sound records come from. */
#include "client/media/stream_buf.h"

#include "client/media/mouse_timer_hold.h"
#include "client/media/sound_manager.h"

#include "client/core/kz_report.h"
#include "client/data/cdhd_cache.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The index file alone serves IndexRecord; Record reads the data file through the index.
constexpr int32_t kSoundIndexFile = 7;
constexpr int32_t kSoundDataFile = 8;

class CacheSoundRecords final : public SoundRecords {
public:
    bool IndexRecord(int32_t sound, int32_t& offset, int32_t& length) override
    {
        const uint8_t* r = CDHDCache::GetRecord(kSoundIndexFile, sound);
        if (r == nullptr)
            return false;
        // Bytes 0..3 are the offset and bytes 4..7 the length, little-endian; e.g. 10 00 00 00
        // gives 16. The top byte is widened to unsigned so shifting it by 24 cannot overflow an
        // int.
        offset = static_cast<int32_t>(r[0] | (r[1] << 8) | (r[2] << 16) | (static_cast<uint32_t>(r[3]) << 24));
        length = static_cast<int32_t>(r[4] | (r[5] << 8) | (r[6] << 16) | (static_cast<uint32_t>(r[7]) << 24));
        return true;
    }

    const uint8_t* Record(int32_t sound, int32_t& length) override
    {
        // Zeroed first so that a null return reports a length of 0.
        length = 0;
        return CDHDCache::GetListedItem(kSoundIndexFile, kSoundDataFile, sound, &length, nullptr);
    }
};

// Not owned: whoever installs a source keeps it alive while it is in use.
SoundRecords* g_records = nullptr;

/** The samples of a record, or null when it is missing or holds none. */
const uint8_t* samplesOf(int32_t sound, uint32_t& bytes)
{
    int32_t length = 0;
    const uint8_t* record = soundRecords().Record(sound, length);
    // A record of 40 bytes or less holds no samples; e.g. a length of 1040 gives 1000 bytes
    // starting at record + 40.
    if (record == nullptr || length <= static_cast<int32_t>(CStreamBuf::kRecordHeaderBytes))
        return nullptr;
    bytes = static_cast<uint32_t>(length) - CStreamBuf::kRecordHeaderBytes;
    return record + CStreamBuf::kRecordHeaderBytes;
}

} // namespace

SoundRecords& soundRecords()
{
    // Built on first call and used whenever no source is installed.
    static CacheSoundRecords cache;
    return g_records != nullptr ? *g_records : cache;
}

void SetSoundRecords(SoundRecords* records)
{
    g_records = records;
}

// Examples: volume -1000 at master 1 stays -1000, and at master 0.5 gives -2500 x (1 - 0.6 x 0.5)
// = -1750; -2500 stays -2500 at any master above 0.
int32_t CStreamBuf::ScaledVolume(int32_t volume, float master)
{
    // Sound volume 0 is silence, as music volume 0 is.
    if (master <= 0.0f)
        return platform::kAudioVolumeMin;
    // Rounded, not truncated: a level set again at the same master factor stays where it was.
    return static_cast<int32_t>(std::lround(-2500.0 * (1.0 - (1.0 + volume / 2500.0) * static_cast<double>(master))));
}

CStreamBuf::CStreamBuf(platform::AudioDevice& device)
{
    KZReport::message("CStreamBuf::CStreamBuf(): begin.\n");
    const platform::AudioFormat format{1, kSampleRate};
    const platform::AudioResult result = device.createBuffer(format, kBufferBytes, buffer_);
    if (result != platform::AudioResult::Ok || buffer_ == nullptr) {
        // Leaving buffer_ null makes buffer() null, so the manager skips this channel and Play,
        // Stop and Update return early.
        buffer_.reset();
        ReportDirectSoundError("Failed to create sound buffer", result, "");
        return;
    }
    zeroBuffer();
    buffer_->play(true);
}

CStreamBuf::~CStreamBuf() = default;

// Loops wrap from loopEnd to loopStart until dest is full; e.g. a 1000-byte loop fills a
// 32768-byte half with 32 copies plus 768 bytes.
void CStreamBuf::fill(const uint8_t* samples, uint8_t* dest, uint32_t bytes)
{
    while (bytes > 0) {
        if (loop != 0) {
            if (readPosition >= loopEnd)
                readPosition = loopStart;
            const uint32_t take = std::min(bytes, loopEnd - readPosition);
            std::memcpy(dest, samples + readPosition, take);
            readPosition += take;
            dest += take;
            bytes -= take;
            continue;
        }
        // Clamping readPosition to dataEnd keeps the subtraction from wrapping when Update has
        // shrunk dataEnd below the read position; the rest of dest is zeroed.
        const uint32_t take = std::min(bytes, dataEnd - std::min(readPosition, dataEnd));
        std::memcpy(dest, samples + readPosition, take);
        readPosition += take;
        std::memset(dest + take, 0, bytes - take);
        return;
    }
}

void CStreamBuf::makeIdle()
{
    // Both halves are marked silent and the first half is next to fill, as in a freshly made
    // channel.
    firstHalfSilent = 1;
    secondHalfSilent = 1;
    soundNumber = kIdle;
    readPosition = 0;
    dataEnd = 0;
    loopStart = 0;
    loopEnd = 0;
    nextHalf = 1;
    loop = 0;
}

void CStreamBuf::zeroBuffer()
{
    platform::AudioLock lock;
    // A lock from offset 0 over the whole buffer has no wrapped part, so the first region alone
    // covers the buffer.
    if (buffer_->lock(0, kBufferBytes, lock) == platform::AudioResult::Ok) {
        std::memset(lock.first, 0, lock.firstBytes);
        buffer_->unlock(lock);
    }
}

void CStreamBuf::Stop()
{
    MouseTimerHold hold;
    if (buffer_ == nullptr)
        return;
    zeroBuffer();
    makeIdle();
    // Frequency 0 returns the buffer to its own rate after a pitch-shifted sound.
    buffer_->setFrequency(0);
}

bool CStreamBuf::Play(int32_t sound, int32_t pan, int32_t volume, int32_t loopFlag, uint32_t frequency)
{
    MouseTimerHold hold;
    // kIdle marks an idle channel, so it cannot be played as a sound number.
    if (sound == static_cast<int32_t>(kIdle) || sound < 0 || buffer_ == nullptr)
        return false;
    uint32_t bytes = 0;
    const uint8_t* samples = samplesOf(sound, bytes);
    if (samples == nullptr)
        return false;
    // A sound that is not started leaves the channel idle and silent: an idle channel's buffer
    // holds silence already; a sound it was playing is ended, as the new one took its place.
    const bool wasIdle = soundNumber == kIdle;
    // On each failed setting below, the buffer is cleared only if an earlier sound had written to
    // it, and the channel then becomes idle.
    auto notStarted = [&] {
        if (!wasIdle)
            zeroBuffer();
        makeIdle();
        return false;
    };
    soundNumber = static_cast<uint32_t>(sound);

    // A lost buffer is restored before its settings or samples are written.
    if ((buffer_->status() & platform::kAudioStatusLost) != 0)
        buffer_->restore();
    dataEnd = bytes;
    loopEnd = bytes;
    loopStart = 0;
    loop = loopFlag;
    readPosition = 0;

    platform::AudioResult result = buffer_->setPan(pan);
    if (result != platform::AudioResult::Ok) {
        ReportDirectSoundError("DirectSound SetPan failed.", result, "");
        return notStarted();
    }
    requestedVolume = volume;
    result = buffer_->setVolume(ScaledVolume(volume, masterFactor));
    if (result != platform::AudioResult::Ok) {
        ReportDirectSoundError("DirectSound SetVolume failed.", result, "");
        return notStarted();
    }
    result = buffer_->setFrequency(frequency);
    if (result != platform::AudioResult::Ok) {
        ReportDirectSoundError("DirectSound SetFrequency failed.", result, "");
        return notStarted();
    }

    startTime = platform::current().clock->tickCount();
    uint32_t play = 0;
    uint32_t write = 0;
    buffer_->positions(play, write);

    // From the write cursor round to the play cursor: everything the device will not play first.
    const uint32_t region = write < play ? play - write : kBufferBytes - write + play;
    platform::AudioLock lock;
    if (buffer_->lock(write, region, lock) != platform::AudioResult::Ok)
        return notStarted();
    fill(samples, lock.first, lock.firstBytes);
    // The lock wraps at the buffer's end into a second part, which is filled from where the first
    // left off.
    if (lock.second != nullptr)
        fill(samples, lock.second, lock.secondBytes);
    // Write before play makes the second half the next refill; otherwise the next refill is the
    // half the play cursor is in. The other half is marked as holding sound either way.
    if (write < play) {
        nextHalf = 0;
        firstHalfSilent = 0;
    } else if (play < kHalfBytes) {
        nextHalf = 1;
        secondHalfSilent = 0;
    } else {
        nextHalf = 0;
        firstHalfSilent = 0;
    }
    buffer_->unlock(lock);
    // A buffer that Enable stopped is started again here.
    if ((buffer_->status() & platform::kAudioStatusPlaying) == 0)
        buffer_->play(true);
    return true;
}

uint32_t CStreamBuf::Update()
{
    MouseTimerHold hold;
    if (soundNumber == kIdle || buffer_ == nullptr)
        return kIdle;
    uint32_t bytes = 0;
    const uint8_t* samples = samplesOf(static_cast<int32_t>(soundNumber), bytes);
    // A record that cannot be had now leaves the channel as it is and reports it busy (0).
    if (samples == nullptr)
        return 0;
    // The record may have been replaced since the sound started: never read past it.
    dataEnd = std::min(dataEnd, bytes);
    loopEnd = std::min(loopEnd, bytes);

    const uint32_t status = buffer_->status();
    // A lost buffer drops its sound: it is restored, cleared, made idle and played again as
    // silence.
    if ((status & platform::kAudioStatusLost) != 0) {
        buffer_->restore();
        zeroBuffer();
        makeIdle();
        buffer_->play(true);
        return kIdle;
    }
    if ((status & platform::kAudioStatusPlaying) == 0)
        buffer_->play(true);

    uint32_t play = 0;
    uint32_t write = 0;
    buffer_->positions(play, write);
    const uint32_t start = nextHalf != 0 ? 0 : kHalfBytes;
    // Waits while the play cursor is still in the half due for refill; e.g. nextHalf 1 and play
    // 5000.
    if (play >= start && play < start + kHalfBytes)
        return 0;

    platform::AudioLock lock;
    if (buffer_->lock(start, kHalfBytes, lock) != platform::AudioResult::Ok)
        return 0;
    // Decided before the fill, so the half holding the tail and its padding still counts as sound;
    // only a half filled after the end counts as silent.
    const bool silent = loop == 0 && readPosition >= dataEnd;
    fill(samples, lock.first, lock.firstBytes);
    buffer_->unlock(lock);
    (nextHalf != 0 ? firstHalfSilent : secondHalfSilent) = silent ? 1 : 0;
    nextHalf = nextHalf != 0 ? 0 : 1;

    // Idle once both halves have been refilled after the end, so the device has already played the
    // tail.
    if (firstHalfSilent != 0 && secondHalfSilent != 0) {
        loop = 0;
        soundNumber = kIdle;
        buffer_->setFrequency(0);
        return kIdle;
    }
    return 0;
}

/** @file The sample install's sound effects and songs: samples and MIDI files made by code. */
#include "tools/sample_install/write_audio.h"

#include "tools/formats/audio_formats.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <system_error>

namespace sampleinstall {

namespace {

// Samples per second. Every sound length below is a duration times this rate, truncated to whole
// samples.
constexpr double kRate = 22048.0;

int16_t clip(double v)
{
    // Rounds and then clamps to ±32767, so -32768 is never produced. For example, 40000.4 becomes
    // 32767.
    return static_cast<int16_t>(std::clamp(std::lround(v), -32767L, 32767L));
}

/** A short burst of noise falling away fast: a click. */
std::vector<int16_t> click(uint32_t seed, double ms)
{
    // A 25 ms click gives 22048 × 0.025 = 551.2, which truncates to 551 samples.
    std::vector<int16_t> out(static_cast<size_t>(kRate * ms / 1000.0));
    uint32_t x = seed;
    for (size_t i = 0; i < out.size(); ++i) {
        // A fixed-seed linear congruential step, so the same seed always gives the same samples
        // and the written files repeat exactly from run to run.
        x = x * 1103515245u + 12345u;
        const double noise = static_cast<double>((x >> 16) & 0x7fff) / 16384.0 - 1.0;
        // Bits 16–30 give 0..32767, scaled to about -1..1. The decay constant of 4 ms is about 88
        // samples, so after 4 ms the amplitude is 1/e of 14000, roughly 5150.
        out[i] = clip(14000.0 * noise * std::exp(-static_cast<double>(i) / (kRate * 0.004)));
    }
    return out;
}

/** A low thump with a little grit: a footstep. */
std::vector<int16_t> step(double pitch)
{
    // 0.12 s gives 2645 samples. The 120 ms grit click also gives 2645 samples, so grit[i] stays
    // in range for every i.
    std::vector<int16_t> out(static_cast<size_t>(kRate * 0.12));
    // The seed comes from the pitch, so the two steps, at 90 and 70, get different grit.
    std::vector<int16_t> grit = click(static_cast<uint32_t>(pitch), 120.0);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double thump = std::sin(2.0 * std::numbers::pi * pitch * t) * std::exp(-t / 0.03);
        out[i] = clip(12000.0 * thump + 0.25 * grit[i]);
    }
    return out;
}

/** Three partials ringing down: a chime. */
std::vector<int16_t> chime()
{
    // 17638 samples. The partials' levels sum to 1.8, so the peak stays under 7000 × 1.8 = 12600,
    // below the clip limit.
    std::vector<int16_t> out(static_cast<size_t>(kRate * 0.8));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (const auto& [hz, level] : {std::pair{880.0, 1.0}, std::pair{1320.0, 0.5}, std::pair{1760.0, 0.3}})
            v += level * std::sin(2.0 * std::numbers::pi * hz * t);
        out[i] = clip(7000.0 * v * std::exp(-t / 0.25));
    }
    return out;
}

/** Two low notes, the second lower, with a rough edge: a refusal. */
std::vector<int16_t> buzz()
{
    std::vector<int16_t> out(static_cast<size_t>(kRate * 0.2));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // 220 Hz for the first 0.1 s and 165 Hz after. fmod restarts the decay at the second note,
        // so both notes start loud.
        const double hz = t < 0.1 ? 220.0 : 165.0;
        const double square = std::sin(2.0 * std::numbers::pi * hz * t) >= 0.0 ? 1.0 : -1.0;
        out[i] = clip(6000.0 * square * std::exp(-std::fmod(t, 0.1) / 0.06));
    }
    return out;
}

/** A tune of notes a quarter apart (0 is a rest) on one instrument. */
formats::MidiSong tune(uint8_t program, std::vector<uint8_t> keys, uint32_t microsPerQuarter)
{
    formats::MidiSong song;
    song.microsPerQuarter = microsPerQuarter;
    song.programs = {{0, program}};
    uint32_t at = 0;
    for (uint8_t key : keys) {
        // A rest writes no note but still advances the time by one quarter.
        if (key != 0)
            song.notes.push_back({at, 90, 0, key, 100});
        at += song.ticksPerQuarter;
    }
    return song;
}

} // namespace

std::vector<int16_t> sampleSound(uint32_t sound)
{
    switch (sound) {
    case kSampleClickSound: return click(7, 25.0);
    case kSampleRefusedSound: return buzz();
    case kSamplePageSound: return click(11, 60.0);
    case kSampleStepSounds[0]: return step(90.0);
    case kSampleStepSounds[1]: return step(70.0);
    case kSampleChimeSound: return chime();
    // Any number not listed here gives no samples.
    default: return {};
    }
}

formats::IndexedFileWriter drawSounds()
{
    formats::IndexedFileWriter sounds;
    for (uint32_t sound : {kSampleClickSound, kSampleRefusedSound, kSamplePageSound, kSampleStepSounds[0],
                           kSampleStepSounds[1], kSampleChimeSound})
        sounds.add(sound, formats::encodeSoundRecord("sample" + std::to_string(sound) + ".wav", sampleSound(sound)));
    return sounds;
}

bool writeSongs(const Layout& layout, std::string& error)
{
    const std::filesystem::path music = layout.install / "music";
    std::error_code ec;
    std::filesystem::create_directories(music, ec);
    if (ec) {
        error = "cannot create " + music.string() + ": " + ec.message();
        return false;
    }
    // microsPerQuarter is the MIDI tempo: 400000 gives 150 quarters a minute, and 250000 gives
    // 240.
    const std::pair<const char*, formats::MidiSong> songs[] = {
        {"stones2.mid", tune(46, {67, 71, 74, 79, 0, 78, 74, 71, 72, 76, 79}, 400000)}, // harp: the start-up song
        {"oldqel01.mid", tune(73, {62, 64, 65, 69, 67, 65, 64, 62}, 500000)},            // flute
        {"create1.mid", tune(0, {60, 64, 67, 72, 67, 64, 60}, 450000)},                  // piano
        {"combat1.mid", tune(48, {50, 50, 53, 50, 55, 53, 50, 45}, 250000)},             // strings, fast
    };
    for (const auto& [name, song] : songs)
        if (!writeWholeFile(music / name, formats::encodeMidiFile(song), error))
            return false;
    return true;
}

} // namespace sampleinstall

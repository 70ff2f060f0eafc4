/** @file The light passes' shading of a row of pixels: each channel darkened by a level 0..31, eight or sixteen pixels at a time where the CPU allows. */
#include "client/render/light_shade.h"

#include "client/data/art_blit.h"
#include "client/data/span_routines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

inline uint16_t shadePixel(uint32_t p, uint32_t red, uint32_t green, uint32_t blue)
{
    return static_cast<uint16_t>((((p >> 10) & 31) * (32 - red) >> 5) << 10 | (((p >> 5) & 31) * (32 - green) >> 5) << 5 |
                                 ((p & 31) * (32 - blue) >> 5));
}

#if defined(__SSE2__)
/** Eight pixels by eight factors (32 - level) for each channel; every product stays below 1024. */
inline __m128i shadeEight(__m128i p, __m128i red, __m128i green, __m128i blue)
{
    const __m128i m31 = _mm_set1_epi16(31);
    const __m128i r = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(p, 10), m31), red);
    const __m128i g = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(p, 5), m31), green);
    const __m128i b = _mm_mullo_epi16(_mm_and_si128(p, m31), blue);
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 5), 10), _mm_slli_epi16(_mm_srli_epi16(g, 5), 5)),
                        _mm_srli_epi16(b, 5));
}

inline __m128i factors(const uint8_t* levels)
{
    const __m128i l = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels)), _mm_setzero_si128());
    return _mm_sub_epi16(_mm_set1_epi16(32), l);
}
#endif

#if defined(__x86_64__)
// Sixteen pixels at a time where the span routines run on AVX2: the same products as shadeEight.
#define KZ_SHADE_AVX2 __attribute__((target("avx2")))

KZ_SHADE_AVX2 inline __m256i shadeSixteen(__m256i p, __m256i red, __m256i green, __m256i blue)
{
    const __m256i m31 = _mm256_set1_epi16(31);
    const __m256i r = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(p, 10), m31), red);
    const __m256i g = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(p, 5), m31), green);
    const __m256i b = _mm256_mullo_epi16(_mm256_and_si256(p, m31), blue);
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(r, 5), 10), _mm256_slli_epi16(_mm256_srli_epi16(g, 5), 5)),
        _mm256_srli_epi16(b, 5));
}

KZ_SHADE_AVX2 inline __m256i factorsSixteen(const uint8_t* levels)
{
    const __m256i l = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels)));
    return _mm256_sub_epi16(_mm256_set1_epi16(32), l);
}

/** The whole sixteens of the row; returns the pixels done. */
KZ_SHADE_AVX2 int32_t shadeLevelsAvx2(uint16_t* row, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                      int32_t count)
{
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        auto* at = reinterpret_cast<__m256i*>(row + x);
        _mm256_storeu_si256(at, shadeSixteen(_mm256_loadu_si256(at), factorsSixteen(red + x), factorsSixteen(green + x),
                                             factorsSixteen(blue + x)));
    }
    return x;
}

KZ_SHADE_AVX2 int32_t shadeLevelAvx2(uint16_t* row, int32_t level, int32_t count)
{
    const __m256i f = _mm256_set1_epi16(static_cast<short>(32 - level));
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        auto* at = reinterpret_cast<__m256i*>(row + x);
        _mm256_storeu_si256(at, shadeSixteen(_mm256_loadu_si256(at), f, f, f));
    }
    return x;
}

#undef KZ_SHADE_AVX2
#endif

} // namespace

void ShadeRowByLevels(uint16_t* row, const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t count)
{
    pixelwrites::add(count);
    int32_t x = 0;
#if defined(__SSE2__)
    if (count >= 8) {
        // The last eight pixels as they were, shaded last over the end of the row: the ones the
        // loops already did get the same values again.
        const int32_t tail = count - 8;
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + tail));
#if defined(__x86_64__)
        if (count >= 16 && spanPath() == SpanPath::Avx2) x = shadeLevelsAvx2(row, red, green, blue, count);
#endif
        for (; x + 8 <= count; x += 8) {
            auto* at = reinterpret_cast<__m128i*>(row + x);
            _mm_storeu_si128(at, shadeEight(_mm_loadu_si128(at), factors(red + x), factors(green + x), factors(blue + x)));
        }
        if (x < count)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + tail),
                             shadeEight(last, factors(red + tail), factors(green + tail), factors(blue + tail)));
        return;
    }
#endif
    for (; x < count; ++x) row[x] = shadePixel(row[x], red[x], green[x], blue[x]);
}

void ShadeRowByLevel(uint16_t* row, int32_t level, int32_t count)
{
    pixelwrites::add(count);
    const auto l = static_cast<uint32_t>(level);
    int32_t x = 0;
#if defined(__SSE2__)
    if (count >= 8) {
        // As in ShadeRowByLevels: the last eight shaded from their first values.
        const __m128i f = _mm_set1_epi16(static_cast<short>(32 - level));
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + count - 8));
#if defined(__x86_64__)
        if (count >= 16 && spanPath() == SpanPath::Avx2) x = shadeLevelAvx2(row, level, count);
#endif
        for (; x + 8 <= count; x += 8) {
            auto* at = reinterpret_cast<__m128i*>(row + x);
            _mm_storeu_si128(at, shadeEight(_mm_loadu_si128(at), f, f, f));
        }
        if (x < count) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + count - 8), shadeEight(last, f, f, f));
        return;
    }
#endif
    for (; x < count; ++x) row[x] = shadePixel(row[x], l, l, l);
}

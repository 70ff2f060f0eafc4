/** @file Textured land triangles: a square texture stretched over three screen corners with a light level at each. */
#include "client/render/textured_triangles.h"

#include "client/core/kz_report.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "client/data/span_routines.h"
#include "client/render/graphic_manager.h"
#include "client/render/startup_tables.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int32_t kFraction = 12;

/** One edge stepped row by row in fixed point: x, u, v and light. */
struct Edge {
    int64_t x = 0, u = 0, v = 0, light = 0;
    int64_t dx = 0, du = 0, dv = 0, dlight = 0;

    Edge(const TexVertex& from, const TexVertex& to, int32_t max)
    {
        const int32_t rows = to.y - from.y;
        x = int64_t{from.x} << kFraction;
        u = int64_t{uOf(from, max)} << kFraction;
        v = int64_t{vOf(from, max)} << kFraction;
        light = int64_t{from.light} << kFraction;
        if (rows > 0) {
            dx = ((int64_t{to.x} - from.x) << kFraction) / rows;
            du = ((int64_t{uOf(to, max)} - uOf(from, max)) << kFraction) / rows;
            dv = ((int64_t{vOf(to, max)} - vOf(from, max)) << kFraction) / rows;
            dlight = ((int64_t{to.light} - from.light) << kFraction) / rows;
        }
    }
    void step(int32_t rows)
    {
        x += dx * rows;
        u += du * rows;
        v += dv * rows;
        light += dlight * rows;
    }
    static int32_t uOf(const TexVertex& p, int32_t max) { return p.corner == 2 || p.corner == 3 ? max : 0; }
    static int32_t vOf(const TexVertex& p, int32_t max) { return p.corner == 3 || p.corner == 4 ? max : 0; }
};

/** The texel shaded through the light tables' shade rows (shade: GetLightTables().shade). */
inline uint16_t shadeTexel(const uint8_t* shade, uint16_t texel, int32_t level)
{
    const uint8_t* row = shade + static_cast<size_t>(std::clamp(level, 0, 31) * 32);
    const uint16_t r = row[(texel >> 10) & 31];
    const uint16_t g = row[(texel >> 5) & 31];
    const uint16_t b = row[texel & 31];
    return static_cast<uint16_t>(r << 10 | g << 5 | b);
}

/** (1 << kFraction) / (length + 1), the fraction of a span one pixel moves; looked up for the usual lengths. */
inline int64_t stepPerPixel(int32_t length)
{
    static constexpr int32_t kKnown = 1024;
    static const std::array<uint16_t, kKnown> steps = [] {
        std::array<uint16_t, kKnown> built{};
        for (int32_t n = 0; n < kKnown; ++n)
            built[static_cast<size_t>(n)] = static_cast<uint16_t>((int64_t{1} << kFraction) / (n + 1));
        return built;
    }();
    if (length >= 0 && length < kKnown)
        return steps[static_cast<size_t>(length)];
    return (int64_t{1} << kFraction) / (length + 1);
}

#if defined(__x86_64__)
/**
 * The unclamped span of span<false> eight pixels at a time (count at least 8): the same texels,
 * levels and channel products, in 32-bit lanes. Every u, v and light of the span lies inside the
 * texture and 0..31 (the caller checked both ends), so the 32-bit sums equal the 64-bit ones. The
 * texel pair holding each texel is fetched (a texture has an even number of texels, so the pair
 * never leaves it) and shifted down. The last eight pixels are written again from the span's end
 * when the count is not a multiple of eight (the same values twice).
 */
__attribute__((target("avx2"))) void texturedRowAvx2(uint16_t* out, int32_t count, const uint16_t* texture,
                                                      int32_t sizeFlag, int64_t u, int64_t v, int64_t l, int64_t du,
                                                      int64_t dv, int64_t dl)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i du1 = _mm256_set1_epi32(static_cast<int32_t>(du));
    const __m256i dv1 = _mm256_set1_epi32(static_cast<int32_t>(dv));
    const __m256i dl1 = _mm256_set1_epi32(static_cast<int32_t>(dl));
    const __m128i rowShift = _mm_cvtsi32_si128(sizeFlag + 6);
    const __m256i m31 = _mm256_set1_epi32(31);
    const __m256i m1 = _mm256_set1_epi32(1);
    const __m256i m32 = _mm256_set1_epi32(32);
    const auto* pairs = reinterpret_cast<const int*>(texture);
    for (int32_t x = 0;; x += 8) {
        const int32_t first = std::min(x, count - 8);
        const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(first), lanes);
        const __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(u)), _mm256_mullo_epi32(at, du1));
        const __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(v)), _mm256_mullo_epi32(at, dv1));
        const __m256i ll = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(l)), _mm256_mullo_epi32(at, dl1));
        const __m256i index = _mm256_add_epi32(_mm256_sll_epi32(_mm256_srai_epi32(vv, kFraction), rowShift),
                                               _mm256_srai_epi32(uu, kFraction));
        const __m256i pair = _mm256_i32gather_epi32(pairs, _mm256_srli_epi32(index, 1), 4);
        const __m256i texel = _mm256_srlv_epi32(pair, _mm256_slli_epi32(_mm256_and_si256(index, m1), 4));
        const __m256i factor = _mm256_sub_epi32(m32, _mm256_srai_epi32(ll, kFraction));
        // Channel x factor stays below 1024, so the 16-bit products are whole.
        const __m256i r = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(texel, 10), m31), factor);
        const __m256i g = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(texel, 5), m31), factor);
        const __m256i b = _mm256_mullo_epi16(_mm256_and_si256(texel, m31), factor);
        const __m256i shaded = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(r, 5), 10), _mm256_slli_epi32(_mm256_srli_epi32(g, 5), 5)),
            _mm256_srli_epi32(b, 5));
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(shaded, shaded), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + first), _mm256_castsi256_si128(packed));
        if (first + 8 >= count) break;
    }
}
#endif

template <bool Grey, bool Vector>
void span(const uint16_t* texture, int32_t sizeFlag, const uint8_t* shade, int32_t y, const Edge& left, const Edge& right,
          const BlitRect& clip, uint16_t* target, int32_t pitch)
{
    const auto xl = static_cast<int32_t>(left.x >> kFraction);
    const auto xr = static_cast<int32_t>(right.x >> kFraction);
    if (xr <= xl) return;
    const int32_t length = xr - xl;
    const int64_t perPixel = stepPerPixel(length);
    const int64_t du = ((right.u - left.u) * perPixel) >> kFraction;
    const int64_t dv = ((right.v - left.v) * perPixel) >> kFraction;
    const int64_t dl = ((right.light - left.light) * perPixel) >> kFraction;
    const int32_t rowLength = 1 << (sizeFlag + 6);
    const int32_t max = rowLength - 1;
    int64_t u = left.u;
    int64_t v = left.v;
    int64_t l = left.light;
    const int32_t from = std::max(xl, clip.left);
    const int32_t to = std::min(xr, clip.right);
    if (from > xl) {
        const int32_t skip = from - xl;
        u += du * skip;
        v += dv * skip;
        l += dl * skip;
    }
    uint16_t* row = target + static_cast<ptrdiff_t>(y) * pitch;
    if (from >= to) return;
    pixelwrites::add(to - from);
    // u, v and the light move linearly along the span: when both ends lie inside the texture and
    // the light's range, so does every pixel between, and the clamps below change nothing.
    const int32_t last = to - 1 - from;
    auto inside = [last](int64_t start, int64_t step, int64_t top) {
        const int64_t end = start + step * last;
        return std::min(start, end) >= 0 && (std::max(start, end) >> kFraction) <= top;
    };
    if (inside(u, du, max) && inside(v, dv, max) && inside(l, dl, 31)) {
#if defined(__x86_64__)
        if constexpr (Vector && !Grey) {
            if (to - from >= 8) {
                texturedRowAvx2(row + from, to - from, texture, sizeFlag, u, v, l, du, dv, dl);
                return;
            }
        }
#endif
        for (int32_t x = from; x < to; ++x) {
            uint16_t texel = texture[(v >> kFraction) * rowLength + (u >> kFraction)];
            if constexpr (Grey) texel = GraphicManager::GreyColor(texel);
            const uint8_t* level = shade + (l >> kFraction) * 32;
            row[x] = static_cast<uint16_t>(level[(texel >> 10) & 31] << 10 | level[(texel >> 5) & 31] << 5 | level[texel & 31]);
            u += du;
            v += dv;
            l += dl;
        }
        return;
    }
    for (int32_t x = from; x < to; ++x) {
        const int32_t tu = std::clamp(static_cast<int32_t>(u >> kFraction), 0, max);
        const int32_t tv = std::clamp(static_cast<int32_t>(v >> kFraction), 0, max);
        uint16_t texel = texture[tv * rowLength + tu];
        if constexpr (Grey) texel = GraphicManager::GreyColor(texel);
        row[x] = shadeTexel(shade, texel & 0x7FFF, static_cast<int32_t>(l >> kFraction));
        u += du;
        v += dv;
        l += dl;
    }
}

void drawTriangle(const uint16_t* texture, int32_t sizeFlag, bool grey, TexVertex a, TexVertex b, TexVertex c,
                  const BlitRect& clipIn)
{
    uint16_t* target = GetBlitTarget();
    if (texture == nullptr || target == nullptr || (sizeFlag != 0 && sizeFlag != 1)) return;
    const BlitRect surface = GetBlitTargetRect();
    const BlitRect clip{std::max(clipIn.left, surface.left), std::max(clipIn.top, surface.top),
                        std::min(clipIn.right, surface.right), std::min(clipIn.bottom, surface.bottom)};
    if (clip.left >= clip.right || clip.top >= clip.bottom) return;
    if (b.y < a.y) std::swap(a, b);
    if (c.y < a.y) std::swap(a, c);
    if (c.y < b.y) std::swap(b, c);
    if (c.y == a.y) return;
    const int32_t max = (1 << (sizeFlag + 6)) - 1;
    const int32_t pitch = GetBlitPitch();
    Edge longEdge(a, c, max);
    // Which side the long edge lies on is fixed for the whole triangle: compare it with the middle corner.
    const int64_t longXAtMiddle = (int64_t{a.x} << kFraction) + longEdge.dx * (b.y - a.y);
    const bool longIsLeft = longXAtMiddle <= (int64_t{b.x} << kFraction);
    const uint8_t* shade = GetLightTables().shade.data();
    // The eight-pixel rows where the span routines run on AVX2; the scalar rows are the reference.
    const auto spanOf = grey ? span<true, false> : spanPath() == SpanPath::Avx2 ? span<false, true> : span<false, false>;
    auto part = [&](Edge shortEdge, int32_t top, int32_t bottom) {
        // The rows above the clip are stepped over at once (the same sums as row by row).
        const int32_t first = std::clamp(clip.top, top, std::max(top, bottom));
        longEdge.step(first - top);
        shortEdge.step(first - top);
        const int32_t end = std::max(first, std::min(bottom, clip.bottom));
        for (int32_t y = first; y < end; ++y) {
            if (longIsLeft)
                spanOf(texture, sizeFlag, shade, y, longEdge, shortEdge, clip, target, pitch);
            else
                spanOf(texture, sizeFlag, shade, y, shortEdge, longEdge, clip, target, pitch);
            longEdge.step(1);
            shortEdge.step(1);
        }
        if (bottom > end) longEdge.step(bottom - end);
    };
    part(Edge(a, b, max), a.y, b.y);
    part(Edge(b, c, max), b.y, c.y);
}

struct KeptTexture {
    std::vector<uint16_t> texels;
    int32_t sizeFlag = -1;
};

std::unordered_map<int32_t, KeptTexture>& textures()
{
    static std::unordered_map<int32_t, KeptTexture> kept;
    return kept;
}

} // namespace

void DrawTexturedTriangle(const uint16_t* texture, int32_t sizeFlag, const TexVertex& a, const TexVertex& b,
                          const TexVertex& c, const BlitRect& clip)
{
    drawTriangle(texture, sizeFlag, false, a, b, c, clip);
}

void DrawTexturedTriangleGrey(const uint16_t* texture, int32_t sizeFlag, const TexVertex& a, const TexVertex& b,
                              const TexVertex& c, const BlitRect& clip)
{
    drawTriangle(texture, sizeFlag, true, a, b, c, clip);
}

const uint16_t* GetLandTexture(int32_t textureId, int32_t& sizeFlag)
{
    sizeFlag = 0;
    if (textureId < 1 || textureId > 4095) return nullptr;
    auto& kept = textures();
    auto found = kept.find(textureId);
    if (found == kept.end()) {
        KeptTexture t;
        int32_t size = 0;
        int32_t extra = 0;
        const uint8_t* data = CDHDCache::GetListedItem(FILE_TEXIDX, FILE_TEXMAPS, textureId, &size, &extra);
        if (data != nullptr && (size == 64 * 64 * 2 || size == 128 * 128 * 2)) {
            t.sizeFlag = size == 64 * 64 * 2 ? 0 : 1;
            t.texels.resize(static_cast<size_t>(size) / 2);
            for (size_t i = 0; i < t.texels.size(); ++i)
                t.texels[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
        } else if (data != nullptr && size > 0) {
            KZReport::error("GetLandTexture: texture %d has %d bytes, neither 64 x 64 nor 128 x 128; not drawn.\n",
                            textureId, size);
        }
        found = kept.emplace(textureId, std::move(t)).first;
    }
    if (found->second.sizeFlag < 0) return nullptr;
    sizeFlag = found->second.sizeFlag;
    return found->second.texels.data();
}

void ClearLandTextureCache()
{
    textures().clear();
}

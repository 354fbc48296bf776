/*
 * Synthesizes tones and decaying clicks and encodes them as an Ogg Vorbis file. encode asks render
 * for PCM in blocks of at most 1024 frames, passes them to libvorbis and writes the resulting
 * pages to a temporary file, which takes the final name only after everything succeeded. render
 * works from absolute sample positions and carries nothing over from one block to the next. Both
 * read the same parameters and leave them unchanged.
 */
#include "OggSynth.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace oggsynth {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr uint32_t kBlock = 1024;

bool writePage(std::FILE* f, const ogg_page& og) {
    return std::fwrite(og.header, 1, static_cast<size_t>(og.header_len), f) ==
               static_cast<size_t>(og.header_len) &&
           std::fwrite(og.body, 1, static_cast<size_t>(og.body_len), f) == static_cast<size_t>(og.body_len);
}

}  // namespace

// Rounds to the nearest sample and limits the result to 0 through params_.samples. The comparison
// is made in double, before the cast, so a huge time cannot overflow the integer.
uint64_t OggSynth::sampleAt(double seconds) const {
    if (seconds <= 0.0) return 0;
    const double s = std::floor(seconds * params_.rate + 0.5);
    return s >= static_cast<double>(params_.samples) ? params_.samples : static_cast<uint64_t>(s);
}

// Fills out with interleaved frames starting at first. The order matters: voices add up, silences
// then erase the sum, and clamping comes last, so two voices may pass 1.0 together before being
// limited.
void OggSynth::render(uint64_t first, uint32_t frames, std::vector<float>& out) const {
    const uint32_t ch = params_.channels;
    out.assign(static_cast<size_t>(frames) * ch, 0.0f);
    const uint64_t last = first + frames;
    for (const Voice& v : params_.voices) {
        const uint64_t a = sampleAt(v.from);
        // A negative end means the voice lasts to the end of the sound. The end sample itself is
        // excluded.
        const uint64_t b = v.to < 0.0 ? params_.samples : sampleAt(v.to);
        if (v.kind == Voice::Tone) {
            for (uint64_t n = std::max(first, a); n < std::min(last, b); ++n) {
                // Phase from the absolute sample index, so any block split gives the same PCM.
                const double x =
                    v.amp * std::sin(kTwoPi * v.freq * static_cast<double>(n - a) / params_.rate);
                for (uint32_t c = 0; c < ch; ++c) {
                    // A negative channel puts the voice on all channels.
                    if (v.channel < 0 || static_cast<uint32_t>(v.channel) == c) {
                        out[static_cast<size_t>((n - first) * ch + c)] += static_cast<float>(x);
                    }
                }
            }
        } else {
            // For clicks freq is in beats per minute: 120 at a rate of 44100 gives 22050 samples.
            const double beat = 60.0 / v.freq * params_.rate;  // samples per beat
            const uint64_t len = static_cast<uint64_t>(v.clickMs * params_.rate / 1000.0) + 1;
            // First beat whose click can reach this block.
            uint64_t k = 0;
            // Rounding down may pick a click that ends before the block, which then adds nothing.
            // With a = 0, len = 442 and beat = 22050, block 99328 starts at k = 4.
            if (first > a + len) k = static_cast<uint64_t>(static_cast<double>(first - a - len) / beat);
            for (;; ++k) {
                // Each start is computed from k rather than by adding a rounded step, so errors do
                // not pile up: at 130 beats per minute and 44100, beat 10 starts at 203538, not
                // 203540.
                const uint64_t start = a + static_cast<uint64_t>(std::floor(k * beat + 0.5));
                if (start >= b || start >= last) break;
                const uint64_t end = std::min({start + len, b, last});
                for (uint64_t n = std::max(start, first); n < end; ++n) {
                    const double t = static_cast<double>(n - start) / params_.rate;
                    // The decay time is a quarter of the click length, so the level has fallen to
                    // e^-4, about 2 percent, where the click is cut off.
                    const double env = std::exp(-t * 1000.0 / (v.clickMs / 4.0));
                    const double x = v.amp * env * std::sin(kTwoPi * v.clickFreq * t);
                    for (uint32_t c = 0; c < ch; ++c) {
                        if (v.channel < 0 || static_cast<uint32_t>(v.channel) == c) {
                            out[static_cast<size_t>((n - first) * ch + c)] += static_cast<float>(x);
                        }
                    }
                }
            }
        }
    }
    // Silences cover all channels. A negative end gives an empty span here, unlike for voices.
    for (const Span& s : params_.silences) {
        const uint64_t a = std::max(first, sampleAt(s.from));
        const uint64_t b = std::min(last, sampleAt(s.to));
        for (uint64_t n = a; n < b; ++n) {
            for (uint32_t c = 0; c < ch; ++c) out[static_cast<size_t>((n - first) * ch + c)] = 0.0f;
        }
    }
    for (float& x : out) x = std::clamp(x, -1.0f, 1.0f);
}

bool OggSynth::encode(const std::string& path, std::string& error) const {
    // The target path is not touched until the rename, so a failed encode does not leave half a
    // sound there.
    const std::string part = path + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot create " + part;
        return false;
    }

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, static_cast<long>(params_.channels), static_cast<long>(params_.rate),
                               params_.quality) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        std::remove(part.c_str());
        error = "the encoder has no mode for this rate, channel count and quality";
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "vesk-oggsynth");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(params_.serial));

    bool ok = true;
    ogg_packet header, comments, codebooks;
    // A Vorbis stream must begin with these three packets in this order. The flush after them ends
    // their last page, so that audio starts on a new one.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page og;
    while (ok && ogg_stream_flush(&os, &og) != 0) ok = writePage(f, og);

    std::vector<float> pcm;
    uint64_t done = 0;
    bool eos = false;
    while (ok && !eos) {
        // The last block may be shorter, and a block of 0 follows it: 2500 samples give 1024,
        // 1024, 452 and 0.
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kBlock, params_.samples - done));
        if (n == 0) {
            // Writing 0 frames tells libvorbis that the input has ended, so it releases the
            // remaining audio and marks the last packet.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            render(done, n, pcm);
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (uint32_t i = 0; i < n; ++i) {
                // libvorbis wants one array per channel, so the interleaved frames are taken
                // apart.
                for (uint32_t c = 0; c < params_.channels; ++c) buf[c][i] = pcm[i * params_.channels + c];
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        // One write may yield no block or several, so each level is drained before more PCM is
        // added.
        while (ok && vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (ok && vorbis_bitrate_flushpacket(&vd, &op) != 0) {
                ogg_stream_packetin(&os, &op);
                while (ok && ogg_stream_pageout(&os, &og) != 0) {
                    ok = writePage(f, og);
                    if (ogg_page_eos(&og) != 0) eos = true;
                }
            }
        }
        if (n == 0 && !eos) {
            // Everything is out of the encoder: flush what the stream still holds.
            while (ok && ogg_stream_flush(&os, &og) != 0) ok = writePage(f, og);
            eos = true;
        }
    }

    // The block and the encoder state go before vi, which the encoder state refers to.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);

    // The call stands left of ok so that it runs even after an earlier failure; otherwise the file
    // would stay open. Closing must also come before the rename.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(part.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(part.c_str());
        error = "cannot write " + path;
    }
    return ok;
}

}  // namespace oggsynth

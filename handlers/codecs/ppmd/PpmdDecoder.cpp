// PPMd variant H decoder.
#include "handlers/codecs/ppmd/PpmdDecoder.h"

#include <algorithm>
#include <cstring>

using namespace Ppmd;

namespace {

// Input kept ahead of decoding: a symbol reads at most three bytes for each
// context it escapes from, and there are at most kMaxOrder + 1 of those.
constexpr std::size_t kMaxSymbolInput = 3 * (kMaxOrder + 2);
// The buffer holds a few symbols' worth, so that little is taken past the end
// of a stream when something follows it.
constexpr std::size_t kInputBuffer = 4 * kMaxSymbolInput;

}

CPpmdDecoder::CPpmdDecoder(unsigned order, std::uint32_t memory)
    : m_model(order, memory)
{
    // New input is only taken while the buffer holds fewer than kInputBuffer bytes, so this
    // capacity is never exceeded and the vector never reallocates.
    m_input.reserve(kInputBuffer);
}

CPpmdDecoder::EStatus CPpmdDecoder::Decode(std::uint8_t const* in, std::size_t inSize, bool inputEnds,
                                           std::size_t* inUsed, std::uint8_t* out, std::size_t outSize,
                                           std::size_t* produced)
{
    *inUsed = 0;
    *produced = 0;
    // A failure is sticky: once set, every later call reports a data error.
    if (m_failed)
        return EStatus::DataError;
    // Move what is left to the front and take as much new input as fits.
    if (m_inputBegin > 0) {
        // The prefix already read by the range decoder is dropped, so the unread bytes start at
        // index 0.
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(m_inputBegin));
        m_inputBegin = 0;
    }
    // Only what fits is taken, so *inUsed may be less than inSize and the caller must offer the
    // rest again. With kMaxOrder 64, kMaxSymbolInput is 198 and the buffer holds 792 bytes, so
    // with 100 bytes unread at most 692 new bytes are taken.
    std::size_t const taken = std::min(inSize, kInputBuffer - m_input.size());
    m_input.insert(m_input.end(), in, in + taken);
    *inUsed = taken;
    // Input counts as complete only when the caller says it ends and all of it fit. Otherwise
    // input is still outstanding and the full margin must be kept.
    bool const allInput = inputEnds && taken == inSize;

    m_coder.SetInput(m_input.data() + m_inputBegin, m_input.size() - m_inputBegin);
    // This is the count of collected bytes that the range decoder has not read yet.
    auto const remaining = [&] { return static_cast<std::size_t>(m_input.data() + m_input.size() - m_coder.Next()); };

    std::size_t done = 0;
    // Starting the range decoder waits for 5 collected bytes, unless the input is already
    // complete.
    if (!m_started && (allInput || remaining() >= 5)) {
        m_started = true;
        m_failed = !m_coder.Init();
    }
    // A symbol is decoded only while a worst-case symbol's input is present. Short of the true
    // end, a symbol is therefore never cut off midway.
    while (m_started && !m_failed && done < outSize && (allInput || remaining() >= kMaxSymbolInput)) {
        int const symbol = DecodeSymbol();
        if (symbol < 0)
            m_failed = true;
        else
            out[done++] = static_cast<std::uint8_t>(symbol);
    }
    // The read position is recorded so that the next call drops exactly the bytes already
    // consumed.
    m_inputBegin = static_cast<std::size_t>(m_coder.Next() - m_input.data());
    *produced = done;
    // A failed symbol or an overrun flagged by the range decoder makes the failure sticky.
    if (m_failed || m_coder.Overrun()) {
        m_failed = true;
        return EStatus::DataError;
    }
    return done == outSize ? EStatus::NeedOutputSpace : EStatus::NeedInput;
}

// Decoding must mirror EncodeSymbol step for step, including every model update and mask change;
// any difference desynchronises the two models.
int CPpmdDecoder::DecodeSymbol()
{
    CContext* context = m_model.Current();
    if (context->statCount != 1) {
        CState* state = m_model.Stats(context);
        std::uint32_t const total = context->frequencySum;
        // The count is compared with cumulative frequencies in the same order as the encoder
        // summed them.
        std::uint32_t const count = m_coder.Threshold(total);
        std::uint32_t high = state->frequency;
        if (count < high) {
            m_coder.Decode(0, state->frequency);
            unsigned const symbol = state->symbol;
            m_model.FoundFirst(state);
            return static_cast<int>(symbol);
        }
        unsigned left = context->statCount - 1;
        do {
            // For example, with frequencies 10, 5 and 3 and a count of 12, the first test fails,
            // high becomes 15 > 12, and the second symbol is decoded with the interval [10, 15).
            if ((high += (++state)->frequency) > count) {
                m_coder.Decode(high - state->frequency, state->frequency);
                unsigned const symbol = state->symbol;
                m_model.FoundLater(state);
                return static_cast<int>(symbol);
            }
        } while (--left);
        // A count outside the total is one that no encoder produces.
        if (count >= total)
            return -1;
        // This is the escape interval [high, total), the same one the encoder codes after its last
        // symbol.
        m_coder.Decode(high, total - high);
        m_model.EscapedFirst();
        // Every symbol of this context is ruled out for the shorter contexts.
        std::memset(m_mask, 0xFF, sizeof(m_mask));
        CState* const stats = m_model.Stats(context);
        for (unsigned i = 0; i < context->statCount; ++i)
            m_mask[stats[i].symbol] = 0;
    } else {
        std::uint16_t& probability = m_model.BinaryProbability();
        CState* state = context->OneState();
        // A bit of 0 means the context's only symbol; a bit of 1 is an escape that masks just that
        // symbol.
        if (m_coder.DecodeBit(probability) == 0) {
            probability = BinaryHit(probability);
            unsigned const symbol = state->symbol;
            m_model.FoundBinary(state);
            return static_cast<int>(symbol);
        }
        probability = BinaryMiss(probability);
        m_model.EscapedBinary(probability);
        std::memset(m_mask, 0xFF, sizeof(m_mask));
        m_mask[state->symbol] = 0;
    }

    // Pointers to the unmasked states are kept so that the chosen one can be found after the
    // threshold.
    CState* candidates[256];
    for (;;) {
        unsigned const masked = m_model.Current()->statCount;
        do {
            // Suffixes with the same symbol count are skipped, as the encoder skips them. Reaching
            // the root means the data has no byte here.
            if (m_model.Current()->suffix == 0)
                return -1; // an end marker, which 7z streams do not carry
            m_model.EscapeToSuffix();
        } while (m_model.Current()->statCount == masked);
        context = m_model.Current();
        unsigned const unmasked = context->statCount - masked;
        CState* state = m_model.Stats(context);
        std::uint32_t high = 0;
        unsigned found = 0;
        // The symbols not yet ruled out; there are exactly `unmasked` of them.
        for (unsigned seen = 0; found != unmasked; ++seen, ++state) {
            // If the expected number of unmasked symbols is not reached, the data does not match
            // the model.
            if (seen == context->statCount)
                return -1;
            if (m_mask[state->symbol]) {
                high += state->frequency;
                candidates[found++] = state;
            }
        }
        std::uint32_t escape = 0;
        CSee* see = m_model.EscapeEstimator(masked, escape);
        std::uint32_t const total = high + escape;
        std::uint32_t const count = m_coder.Threshold(total);
        if (count < high) {
            CState** candidate = candidates;
            std::uint32_t upper = (*candidate)->frequency;
            // Because count < high, this walk ends within the `found` candidates.
            while (upper <= count)
                upper += (*++candidate)->frequency;
            state = *candidate;
            m_coder.Decode(upper - state->frequency, state->frequency);
            see->Update();
            unsigned const symbol = state->symbol;
            m_model.FoundAfterEscape(state);
            return static_cast<int>(symbol);
        }
        if (count >= total)
            return -1;
        m_coder.Decode(high, escape);
        // On escape, the estimator's summary grows by the whole total, just as the encoder adds
        // sum + escape.
        see->summary = static_cast<std::uint16_t>(see->summary + total);
        // The candidates just ruled out are masked for the next, shorter context.
        for (unsigned i = 0; i < found; ++i)
            m_mask[candidates[i]->symbol] = 0;
    }
}

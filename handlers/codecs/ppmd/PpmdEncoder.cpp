// PPMd variant H encoder.
#include "handlers/codecs/ppmd/PpmdEncoder.h"

#include <cstring>

using namespace Ppmd;

CPpmdEncoder::CPpmdEncoder(unsigned order, std::uint32_t memory)
    : m_model(order, memory)
{
    m_output.reserve(1 << 16);
}

void CPpmdEncoder::Encode(std::uint8_t const* data, std::size_t size)
{
    // The model adapts after every byte, so the decoder must see the bytes in the same order.
    for (std::size_t i = 0; i < size; ++i)
        EncodeSymbol(data[i]);
}

// No end marker is coded; Flush only writes the range coder's remaining bytes.
void CPpmdEncoder::Finish() { m_coder.Flush(); }

void CPpmdEncoder::EncodeSymbol(unsigned symbol)
{
    CContext* context = m_model.Current();
    if (context->statCount != 1) {
        CState* state = m_model.Stats(context);
        std::uint32_t const total = context->frequencySum;
        if (state->symbol == symbol) {
            // The first symbol takes [0, frequency) of the total. The decoder tests it on its own
            // in the same way.
            m_coder.Encode(0, state->frequency, total);
            m_model.FoundFirst(state);
            return;
        }
        std::uint32_t low = state->frequency;
        unsigned left = context->statCount - 1;
        do {
            if ((++state)->symbol == symbol) {
                // `low` is the sum of the frequencies of the states before this one.
                m_coder.Encode(low, state->frequency, total);
                m_model.FoundLater(state);
                return;
            }
            low += state->frequency;
        } while (--left);
        // The escape takes what remains above the last symbol, [low, total).
        m_coder.Encode(low, total - low, total);
        m_model.EscapedFirst();
        // The context's symbols were all wrong, so all of them are masked for the shorter
        // contexts.
        std::memset(m_mask, 0xFF, sizeof(m_mask));
        CState* const stats = m_model.Stats(context);
        for (unsigned i = 0; i < context->statCount; ++i)
            m_mask[stats[i].symbol] = 0;
    } else {
        std::uint16_t& probability = m_model.BinaryProbability();
        CState* state = context->OneState();
        if (state->symbol == symbol) {
            m_coder.EncodeBit0(probability);
            probability = BinaryHit(probability);
            m_model.FoundBinary(state);
            return;
        }
        m_coder.EncodeBit1(probability);
        probability = BinaryMiss(probability);
        m_model.EscapedBinary(probability);
        std::memset(m_mask, 0xFF, sizeof(m_mask));
        m_mask[state->symbol] = 0;
    }

    // Shorter contexts, without the symbols already ruled out.
    for (;;) {
        // `masked` is the symbol count of the context just escaped from. Suffixes with that same
        // count are skipped.
        unsigned const masked = m_model.Current()->statCount;
        do {
            if (m_model.Current()->suffix == 0)
                return; // only an end marker escapes from the root; a byte never does
            m_model.EscapeToSuffix();
        } while (m_model.Current()->statCount == masked);
        context = m_model.Current();
        std::uint32_t escape = 0;
        CSee* see = m_model.EscapeEstimator(masked, escape);
        CState* state = m_model.Stats(context);
        std::uint32_t sum = 0;
        unsigned left = context->statCount;
        // Only unmasked frequencies count: the mask byte is 0xFF for a symbol still possible and 0
        // for a masked one. Each state passed before a match is masked, because it was not the
        // symbol.
        do {
            unsigned const current = state->symbol;
            if (current == symbol) {
                std::uint32_t const low = sum;
                CState* found = state;
                do {
                    // After the match, the remaining unmasked frequencies are added so that the
                    // total equals the decoder's high + escape.
                    sum += state->frequency & m_mask[state->symbol];
                    ++state;
                } while (--left);
                // The symbol is coded as [low, low + frequency) out of sum + escape.
                m_coder.Encode(low, found->frequency, sum + escape);
                see->Update();
                m_model.FoundAfterEscape(found);
                return;
            }
            sum += state->frequency & m_mask[current];
            m_mask[current] = 0;
            ++state;
        } while (--left);
        // The escape takes the top interval [sum, sum + escape), and the walk has already masked
        // every state of this context.
        m_coder.Encode(sum, escape, sum + escape);
        // This is the same summary update the decoder makes on escape, so both estimators stay
        // equal.
        see->summary = static_cast<std::uint16_t>(see->summary + sum + escape);
    }
}

// The PPMd variant H model: restart, statistics updates, new contexts.
#include "handlers/codecs/ppmd/PpmdModel.h"

#include <algorithm>
#include <utility>

namespace Ppmd {

namespace {

void SwapStates(CState& a, CState& b) { std::swap(a, b); }

}

CModel::CModel(unsigned order, std::uint32_t memory)
    : m_memory(memory)
    , m_maxOrder(order)
{
    m_dummySee.shift = kPeriodBits;
    m_dummySee.summary = 0;
    m_dummySee.count = 64;
    Restart();
}

void CModel::Restart()
{
    m_memory.Reset();
    m_orderFall = m_maxOrder;
    // Order 6 gives -7, and any order above 12 gives -13; while the run length is negative,
    // (m_runLength >> 26) & 0x20 in BinaryProbability adds 32 to the column.
    m_runLength = m_initRunLength = -static_cast<std::int32_t>(std::min(m_maxOrder, 12u)) - 1;
    m_prevSuccess = 0;

    // The root holds all 256 symbols at frequency 1 plus 1 for the escape; two states fit in a
    // unit, so its table takes 128 units.
    m_minContext = m_maxContext = ContextAt(m_memory.TakeTopUnit());
    m_minContext->suffix = 0;
    m_minContext->statCount = 256;
    m_minContext->frequencySum = 256 + 1;
    std::uint32_t const stats = m_memory.TakeBottomUnits(256 / 2);
    m_minContext->stats = stats;
    m_foundState = m_memory.At<CState>(stats);
    for (unsigned i = 0; i < 256; ++i) {
        CState& state = m_foundState[i];
        state.symbol = static_cast<std::uint8_t>(i);
        state.frequency = 1;
        state.SetSuccessor(0);
    }

    // Row i is for a state frequency of i + 1, with the starting escape divided by i + 2; each of
    // the 8 escapes repeats over the 8 column groups.
    for (unsigned i = 0; i < 128; ++i) {
        for (unsigned k = 0; k < 8; ++k) {
            auto const value = static_cast<std::uint16_t>(kBinaryScale - kInitBinaryEscape[k] / (i + 2));
            for (unsigned m = 0; m < 64; m += 8)
                m_binarySummary[i][k + m] = value;
        }
    }
    // Row 0 starts at 10 << shift and row 24 at 130 << shift.
    for (unsigned i = 0; i < 25; ++i) {
        for (CSee& see : m_see[i]) {
            see.shift = kPeriodBits - 4;
            see.summary = static_cast<std::uint16_t>((5 * i + 10) << see.shift);
            see.count = 4;
        }
    }
}

// m_hiBitsFlag is taken from the symbol found last, before that changes, and EscapeEstimator reads
// it later. A reference is returned so the coder can adapt the value in place.
std::uint16_t& CModel::BinaryProbability()
{
    CState const* state = m_minContext->OneState();
    m_hiBitsFlag = kTables.highBitsFlag[m_foundState->symbol];
    unsigned const suffixStats = ContextAt(m_minContext->suffix)->statCount;
    unsigned const column = m_prevSuccess + kTables.statsToBinaryColumn[suffixStats - 1] + m_hiBitsFlag
        + 2 * kTables.highBitsFlag[state->symbol] + ((m_runLength >> 26) & 0x20);
    return m_binarySummary[state->frequency - 1][column];
}

CSee* CModel::EscapeEstimator(unsigned maskedCount, std::uint32_t& escapeFrequency)
{
    unsigned const statCount = m_minContext->statCount;
    if (statCount == 256) {
        escapeFrequency = 1;
        return &m_dummySee;
    }
    unsigned const unmasked = statCount - maskedCount;
    // The suffix normally has at least as many symbols; when it has fewer the
    // difference wraps around, as in the reference coders.
    unsigned const suffixExtra = unsigned(ContextAt(m_minContext->suffix)->statCount) - statCount;
    // Column bits: 1 when fewer symbols are unmasked than the suffix adds, 2 when the total is
    // under 11 per symbol, 4 when more are masked than unmasked, plus the flag from
    // BinaryProbability or EscapedFirst.
    CSee* see = &m_see[kTables.statsToSeeRow[unmasked - 1]][(unmasked < suffixExtra)
                                                             + 2 * (m_minContext->frequencySum < 11 * statCount)
                                                             + 4 * (maskedCount > unmasked) + m_hiBitsFlag];
    escapeFrequency = see->TakeMean();
    return see;
}

void CModel::FoundFirst(CState* state)
{
    m_foundState = state;
    // Success means holding over half the total: frequency 10 of 18 gives 20 > 18.
    m_prevSuccess = 2u * state->frequency > m_minContext->frequencySum;
    m_runLength += static_cast<std::int32_t>(m_prevSuccess);
    m_minContext->frequencySum = static_cast<std::uint16_t>(m_minContext->frequencySum + 4);
    state->frequency = static_cast<std::uint8_t>(state->frequency + 4);
    if (state->frequency > kMaxFrequency)
        Rescale();
    NextContext();
}

void CModel::FoundLater(CState* state)
{
    m_foundState = state;
    m_prevSuccess = 0;
    state->frequency = static_cast<std::uint8_t>(state->frequency + 4);
    m_minContext->frequencySum = static_cast<std::uint16_t>(m_minContext->frequencySum + 4);
    // A hit moves the state at most one place forward; a state that did not pass its neighbour is
    // no larger than it, so only a swap needs the limit check.
    if (state[0].frequency > state[-1].frequency) {
        SwapStates(state[0], state[-1]);
        m_foundState = --state;
        if (state->frequency > kMaxFrequency)
            Rescale();
    }
    NextContext();
}

void CModel::FoundBinary(CState* state)
{
    m_foundState = state;
    // Capped at 128 so that frequency - 1 stays within the 128 rows of m_binarySummary.
    state->frequency = static_cast<std::uint8_t>(state->frequency + (state->frequency < 128));
    m_prevSuccess = 1;
    ++m_runLength;
    NextContext();
}

void CModel::FoundAfterEscape(CState* state)
{
    m_foundState = state;
    state->frequency = static_cast<std::uint8_t>(state->frequency + 4);
    m_minContext->frequencySum = static_cast<std::uint16_t>(m_minContext->frequencySum + 4);
    if (state->frequency > kMaxFrequency)
        Rescale();
    // After an escape the run starts over, and the model is updated rather than jumping straight
    // to a successor.
    m_runLength = m_initRunLength;
    UpdateModel();
}

void CModel::EscapedBinary(std::uint16_t probability)
{
    // The top bits of the updated probability pick the escape that UpdateModel gives a binary
    // context when it gains a second symbol.
    m_initEscape = kExpEscape[probability >> 10];
    m_prevSuccess = 0;
}

void CModel::EscapedFirst()
{
    m_prevSuccess = 0;
    m_hiBitsFlag = kTables.highBitsFlag[m_foundState->symbol];
}

void CModel::NextContext()
{
    std::uint32_t const successor = m_foundState->Successor();
    // At full order, a successor above the text end is a context; one at or below it is a text
    // position or 0, which UpdateModel must turn into contexts first.
    if (m_orderFall == 0 && successor > m_memory.Text())
        m_minContext = m_maxContext = ContextAt(successor);
    else
        UpdateModel();
}

// Halves every frequency, rounding up only when m_orderFall is not 0, keeps the table sorted,
// drops zeros and rebuilds the total, with escapeFrequency ending as the old total minus all
// symbol frequencies. With adder 1, 7 becomes 4; with adder 0, 7 becomes 3 and 1 becomes 0.
void CModel::Rescale()
{
    CState* stats = Stats(m_minContext);
    CState* state = m_foundState;
    // The found symbol moves to the front.
    {
        CState const found = *state;
        for (; state != stats; --state)
            state[0] = state[-1];
        *state = found;
    }
    unsigned escapeFrequency = m_minContext->frequencySum - state->frequency;
    state->frequency = static_cast<std::uint8_t>(state->frequency + 4);
    unsigned const adder = m_orderFall != 0;
    state->frequency = static_cast<std::uint8_t>((state->frequency + adder) >> 1);
    unsigned frequencySum = state->frequency;

    unsigned i = m_minContext->statCount - 1;
    do {
        escapeFrequency -= (++state)->frequency;
        state->frequency = static_cast<std::uint8_t>((state->frequency + adder) >> 1);
        frequencySum += state->frequency;
        if (state[0].frequency > state[-1].frequency) {
            // Keep the table sorted by falling frequency.
            CState* place = state;
            CState const moved = *place;
            do
                place[0] = place[-1];
            while (--place != stats && moved.frequency > place[-1].frequency);
            *place = moved;
        }
    } while (--i);

    // Zeros sit at the end of the sorted table; i, which is 0 after the loop, counts them, and
    // each dropped symbol adds 1 to the escape part.
    if (state->frequency == 0) {
        // Symbols whose frequency fell to zero are dropped from the end.
        unsigned const oldCount = m_minContext->statCount;
        do {
            ++i;
        } while ((--state)->frequency == 0);
        escapeFrequency += i;
        m_minContext->statCount = static_cast<std::uint16_t>(m_minContext->statCount - i);
        // With one symbol left the context turns binary: the state moves into the context, is
        // halved at least once until the escape part falls to 1, and the table is freed.
        if (m_minContext->statCount == 1) {
            CState first = *stats;
            do {
                first.frequency = static_cast<std::uint8_t>(first.frequency - (first.frequency >> 1));
                escapeFrequency >>= 1;
            } while (escapeFrequency > 1);
            m_memory.FreeUnits(m_minContext->stats, UnitsToIndex((oldCount + 1) >> 1));
            *(m_foundState = m_minContext->OneState()) = first;
            return;
        }
        unsigned const oldUnits = (oldCount + 1) >> 1;
        unsigned const newUnits = (m_minContext->statCount + 1u) >> 1;
        if (oldUnits != newUnits)
            m_minContext->stats = m_memory.ShrinkUnits(m_minContext->stats, oldUnits, newUnits);
    }
    m_minContext->frequencySum = static_cast<std::uint16_t>(frequencySum + escapeFrequency - (escapeFrequency >> 1));
    m_foundState = Stats(m_minContext);
}

// pending holds, longest context first, the states whose successor is still the text position
// upBranch; contexts are then built shortest first, each the suffix of the next, and the longest
// is returned. With skip set, the found state is left for the caller to link.
CContext* CModel::CreateSuccessors(bool skip)
{
    CContext* context = m_minContext;
    std::uint32_t const upBranch = m_foundState->Successor();
    std::uint8_t const symbol = m_foundState->symbol;
    CState* pending[kMaxOrder];
    unsigned pendingCount = 0;
    if (!skip)
        pending[pendingCount++] = m_foundState;

    // Walk down the suffixes while their state for the symbol still points into
    // the text at the same place: those all get a new context.
    while (context->suffix != 0) {
        context = ContextAt(context->suffix);
        CState* state;
        if (context->statCount != 1) {
            // The search relies on each suffix holding the symbol.
            for (state = Stats(context); state->symbol != symbol; ++state) {
            }
        } else {
            state = context->OneState();
        }
        std::uint32_t const successor = state->Successor();
        // A different successor is already a real context and becomes the parent of the new chain.
        if (successor != upBranch) {
            context = ContextAt(successor);
            break;
        }
        pending[pendingCount++] = state;
    }
    if (pendingCount == 0)
        return context;

    // The symbol that followed in the text starts each new context, with a
    // frequency inherited from the context found.
    CState upState;
    upState.symbol = m_memory.Base()[upBranch];
    upState.SetSuccessor(upBranch + 1);
    if (context->statCount == 1) {
        upState.frequency = context->OneState()->frequency;
    } else {
        CState* state = Stats(context);
        for (; state->symbol != upState.symbol; ++state) {
        }
        unsigned const count = state->frequency - 1u;
        // Example: frequency 11, total 20 and 3 symbols give count 10 and rest 7; 20 > 7, so (20 +
        // 21 - 1) / 14 = 2 and the new state starts at 3.
        unsigned const rest = context->frequencySum - context->statCount - count;
        // A context always keeps some escape weight, so `rest` is not 0 when
        // it divides; the guard only keeps a broken invariant from trapping.
        upState.frequency = static_cast<std::uint8_t>(
            1 + ((2 * count <= rest) ? (5 * count > rest) : ((2 * count + 3 * rest - 1) / (2 * std::max(rest, 1u)))));
    }

    do {
        std::uint32_t const ref = m_memory.AllocContext();
        if (ref == 0)
            return nullptr;
        CContext* child = ContextAt(ref);
        child->statCount = 1;
        *child->OneState() = upState;
        child->suffix = m_memory.RefOf(context);
        pending[--pendingCount]->SetSuccessor(ref);
        context = child;
    } while (pendingCount != 0);
    return context;
}

void CModel::UpdateModel()
{
    std::uint8_t const symbol = m_foundState->symbol;
    unsigned const frequency = m_foundState->frequency;
    std::uint32_t foundSuccessor = m_foundState->Successor();

    // The symbol also gains a little in the context one shorter.
    if (frequency < kMaxFrequency / 4 && m_minContext->suffix != 0) {
        CContext* suffix = ContextAt(m_minContext->suffix);
        if (suffix->statCount == 1) {
            CState* state = suffix->OneState();
            if (state->frequency < 32)
                ++state->frequency;
        } else {
            CState* state = Stats(suffix);
            if (state->symbol != symbol) {
                do {
                    ++state;
                } while (state->symbol != symbol);
                if (state[0].frequency >= state[-1].frequency) {
                    SwapStates(state[0], state[-1]);
                    --state;
                }
            }
            if (state->frequency < kMaxFrequency - 9) {
                state->frequency = static_cast<std::uint8_t>(state->frequency + 2);
                suffix->frequencySum = static_cast<std::uint16_t>(suffix->frequencySum + 2);
            }
        }
    }

    if (m_orderFall == 0) {
        m_minContext = m_maxContext = CreateSuccessors(true);
        if (!m_minContext) {
            Restart();
            return;
        }
        m_foundState->SetSuccessor(m_memory.RefOf(m_minContext));
        return;
    }

    // successor is the text position after the symbol, where new states will point; a full text
    // restarts the model.
    bool const textRoom = m_memory.AppendText(symbol);
    std::uint32_t successor = m_memory.Text();
    if (!textRoom) {
        Restart();
        return;
    }

    if (foundSuccessor != 0) {
        if (foundSuccessor <= successor) {
            // Still a place in the text: make the contexts it stands for.
            CContext* created = CreateSuccessors(false);
            if (!created) {
                Restart();
                return;
            }
            foundSuccessor = m_memory.RefOf(created);
        }
        // Escapes raised m_orderFall; once it is back at 0, the new states point to the context
        // itself rather than into the text.
        if (--m_orderFall == 0) {
            successor = foundSuccessor;
            if (m_maxContext != m_minContext)
                m_memory.DropTextByte();
        }
    } else {
        // A state without a successor now points into the text, and the next context stays the
        // current one.
        m_foundState->SetSuccessor(successor);
        foundSuccessor = m_memory.RefOf(m_minContext);
    }

    unsigned const statCount = m_minContext->statCount;
    // The found state's extra weight and the rest of the found context's total, as in
    // CreateSuccessors.
    unsigned const rest = m_minContext->frequencySum - statCount - (frequency - 1);

    // Add the symbol to every context between the longest and the one it was found in.
    for (CContext* context = m_maxContext; context != m_minContext; context = ContextAt(context->suffix)) {
        unsigned const count = context->statCount;
        if (count != 1) {
            // Two states fit in a unit, so an even count means a full table: 4 states fill 2
            // units, and a fifth needs a third.
            if ((count & 1) == 0) {
                std::uint32_t const grown = m_memory.ExpandUnits(context->stats, count >> 1);
                if (grown == 0) {
                    Restart();
                    return;
                }
                context->stats = grown;
            }
            // A context with far fewer symbols than the found one gains escape weight: 1 below
            // half as many, and 2 more at a quarter as many or fewer with a total of at most 8 per
            // symbol.
            context->frequencySum = static_cast<std::uint16_t>(
                context->frequencySum + (2 * count < statCount)
                + 2 * ((4 * count <= statCount) & (context->frequencySum <= 8 * count)));
        } else {
            // A binary context gets a table: its state is copied there with its frequency doubled
            // up to a cap, and the total takes the escape chosen in EscapedBinary.
            std::uint32_t const ref = m_memory.AllocUnits(0);
            if (ref == 0) {
                Restart();
                return;
            }
            CState* state = m_memory.At<CState>(ref);
            *state = *context->OneState();
            context->stats = ref;
            if (state->frequency < kMaxFrequency / 4 - 1)
                state->frequency = static_cast<std::uint8_t>(state->frequency * 2);
            else
                state->frequency = kMaxFrequency - 4;
            context->frequencySum = static_cast<std::uint16_t>(state->frequency + m_initEscape + (statCount > 3));
        }
        // The new symbol's frequency, 1 to 7, compares its weight in the found context with this
        // context's total. Example: frequency 2, total 10 and rest 20 give 64 against 30; 64 <
        // 180, so 1 + 1 + 0 = 2, and the total grows by 3.
        std::uint32_t weight = 2 * frequency * (context->frequencySum + 6u);
        std::uint32_t const total = rest + context->frequencySum;
        if (weight < 6 * total) {
            weight = 1 + (weight > total) + (weight >= 4 * total);
            context->frequencySum = static_cast<std::uint16_t>(context->frequencySum + 3);
        } else {
            weight = 4 + (weight >= 9 * total) + (weight >= 12 * total) + (weight >= 15 * total);
            context->frequencySum = static_cast<std::uint16_t>(context->frequencySum + weight);
        }
        // The new state goes at the end, in the room left by the odd count or the expansion.
        CState* added = Stats(context) + count;
        added->SetSuccessor(successor);
        added->symbol = symbol;
        added->frequency = static_cast<std::uint8_t>(weight);
        context->statCount = static_cast<std::uint16_t>(count + 1);
    }
    m_maxContext = m_minContext = ContextAt(foundSuccessor);
}

}

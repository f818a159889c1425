// The PPMd variant H context model (Dmitry Shkarin, "PPM: one step to
// practicality", 2002): contexts of up to `order` preceding bytes with symbol
// frequencies, binary contexts with their own adaptive probabilities, secondary
// escape estimation, information inheritance for new contexts, and a restart
// of the whole model when its memory is full.
//
// The encoder and the decoder drive the model in the same steps: they look at
// the current context, code a symbol or an escape with the range coder, and
// tell the model which of its update steps follows. Keeping those steps here
// makes both sides share one model implementation.
#pragma once

#include "handlers/codecs/ppmd/PpmdMemory.h"

#include <cstdint>

namespace Ppmd {

class CModel {
public:
    // order kMinOrder..kMaxOrder, memory kMinMemory..kMaxMemory; may throw std::bad_alloc.
    CModel(unsigned order, std::uint32_t memory);

    // Back to the state before the first symbol.
    void Restart();

    CContext* Current() { return m_minContext; }
    CState* Stats(CContext* context) { return m_memory.At<CState>(context->stats); }
    // The context one symbol shorter; null at the root.
    CContext* Suffix(CContext* context) { return context->suffix ? m_memory.At<CContext>(context->suffix) : nullptr; }
    // Moves to the suffix of the current context after an escape.
    void EscapeToSuffix()
    {
        ++m_orderFall;
        m_minContext = m_memory.At<CContext>(m_minContext->suffix);
    }

    // The adaptive probability (of 2^14) that a binary context's symbol comes next.
    std::uint16_t& BinaryProbability();
    // The escape estimator of the current (masked) context and its frequency.
    CSee* EscapeEstimator(unsigned maskedCount, std::uint32_t& escapeFrequency);

    // The first context had more than one symbol and the symbol was its first.
    void FoundFirst(CState* state);
    // The first context had more than one symbol and the symbol was a later one.
    void FoundLater(CState* state);
    // The first context was binary and held the symbol.
    void FoundBinary(CState* state);
    // The symbol came after one escape or more.
    void FoundAfterEscape(CState* state);
    // The first context escaped: from a binary context (probability already updated)...
    void EscapedBinary(std::uint16_t probability);
    // ...or from a context with several symbols.
    void EscapedFirst();

private:
    void NextContext();
    void UpdateModel();
    CContext* CreateSuccessors(bool skip);
    void Rescale();
    CContext* ContextAt(std::uint32_t ref) { return m_memory.At<CContext>(ref); }

    CMemory m_memory;
    unsigned m_maxOrder;
    CContext* m_minContext { nullptr };
    CContext* m_maxContext { nullptr };
    CState* m_foundState { nullptr };
    unsigned m_orderFall { 0 };
    unsigned m_initEscape { 0 };
    unsigned m_prevSuccess { 0 };
    unsigned m_hiBitsFlag { 0 };
    std::int32_t m_runLength { 0 };
    std::int32_t m_initRunLength { 0 };
    CSee m_see[25][16];
    CSee m_dummySee;
    std::uint16_t m_binarySummary[128][64];
};

}

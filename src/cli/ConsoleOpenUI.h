// CConsoleOpenUI: kelbra-cli's IOpenUI. Opening can be interrupted with
// Ctrl+C; the password of an encrypted archive is asked on the terminal once
// and kept for the rest of the run.
#pragma once

#include "cli/ConsoleContext.h"
#include "engine/OpenUI.h"

class CConsoleOpenUI final : public IOpenUI {
public:
    explicit CConsoleOpenUI(CConsoleContext& context) : m_context(context) {}

    HRESULT CheckBreak() override { return m_context.CheckBreak(); }
    HRESULT SetOpenTotal(const UInt64*, const UInt64*) override { return m_context.CheckBreak(); }
    HRESULT SetOpenCompleted(const UInt64*, const UInt64*) override { return m_context.CheckBreak(); }
    HRESULT GetOpenPassword(BSTR* password) override
    {
        m_passwordAsked = true;
        return m_context.GetPassword(password);
    }
    HRESULT GetPasswordIfAny(CWideString& password) override
    {
        password = m_context.PasswordDefined() ? m_context.Password() : CWideString();
        return S_OK;
    }
    bool WasPasswordAsked() override { return m_passwordAsked; }
    void ClearPasswordAsked() override { m_passwordAsked = false; }

private:
    CConsoleContext& m_context;
    bool m_passwordAsked { false };
};

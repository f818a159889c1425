// CRegistryOverride: points the registry store at a scratch folder for the
// life of one test, so that preferences written by the test neither see nor
// touch the user's own, and restores the previous store afterwards.
#pragma once

#include "platform/system/Registry.h"

#include <cstdlib>
#include <string>

class CRegistryOverride {
public:
    explicit CRegistryOverride(std::string const& host)
    {
        if (const char* old = std::getenv("KELBRA_CONFIG_DIR"))
            m_old = old;
        setenv("KELBRA_CONFIG_DIR", host.c_str(), 1);
        ResetRegistryCacheForTesting();
    }
    ~CRegistryOverride()
    {
        if (m_old.empty())
            unsetenv("KELBRA_CONFIG_DIR");
        else
            setenv("KELBRA_CONFIG_DIR", m_old.c_str(), 1);
        ResetRegistryCacheForTesting();
    }
    CRegistryOverride(CRegistryOverride const&) = delete;
    CRegistryOverride& operator=(CRegistryOverride const&) = delete;

private:
    std::string m_old;
};

/*
 * Tests CRefCountedObject and KELBRA_UNKNOWN_IMPL through CTwoFaces. CTwoFaces derives from three
 * interfaces but lists only two in its QueryInterface table, and its destructor sets a flag the
 * caller owns, so a test can see the moment of destruction. The tests check that a single count,
 * starting at 0, is shared by every interface and that the final Release destroys the object. They
 * also check that QueryInterface succeeds only for listed ids and leaves the out-parameter alone
 * when it fails, and that AddRef and Release racing on four threads keep the count exact.
 */
#include "core/RefCountedObject.h"
#include "platform/base/ComPtr.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct IFirst : IUnknown {
    KELBRA_INTERFACE(IFirst, MakeSystemInterfaceId(0x7E, 0x01))
    virtual int First() = 0;
};

struct ISecond : IUnknown {
    KELBRA_INTERFACE(ISecond, MakeSystemInterfaceId(0x7E, 0x02))
    virtual int Second() = 0;
};

// Implemented by the test class but deliberately left out of its table.
struct IUnlisted : IUnknown {
    KELBRA_INTERFACE(IUnlisted, MakeSystemInterfaceId(0x7E, 0x03))
};

// This is the id for the case labelled as IUnknown itself; the class table does not list it, so
// QueryInterface must refuse it.
constexpr GUID kUnknownInterfaceId { 0x00000000, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

// Only IFirst and ISecond go to KELBRA_UNKNOWN_IMPL, so asking for IUnlisted fails even though it
// is a base.
class CTwoFaces final : public IFirst, public ISecond, public IUnlisted, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IFirst, ISecond)

public:
    explicit CTwoFaces(bool& destroyed) : m_destroyed(destroyed) {}
    ~CTwoFaces() override { m_destroyed = true; }

    int First() override { return 1; }
    int Second() override { return 2; }

private:
    // The bool lives with the caller and must outlive the object; each test keeps it local to the
    // same scope.
    bool& m_destroyed;
};

}

TEST(RefCountedObject, CountsReferencesAndDestroysAtZero)
{
    bool destroyed = false;
    auto* object = new CTwoFaces(destroyed);
    // A new object starts at 0, so whoever creates it takes the first reference.
    EXPECT_EQ(object->RefCount(), 0);
    EXPECT_EQ(static_cast<IFirst*>(object)->AddRef(), 1u);
    EXPECT_EQ(static_cast<ISecond*>(object)->AddRef(), 2u) << "every interface shares one count";
    EXPECT_EQ(static_cast<IFirst*>(object)->Release(), 1u);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(static_cast<ISecond*>(object)->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

TEST(RefCountedObject, QueryInterfaceHandsOutListedInterfacesOnly)
{
    bool destroyed = false;
    // The CComPtr takes one reference when it is constructed, as the count of 1 shows.
    CComPtr<IFirst> object(new CTwoFaces(destroyed));
    ASSERT_EQ(static_cast<CTwoFaces*>(object.Get())->RefCount(), 1);

    struct Case {
        const char* what;
        GUID id;
        HRESULT result;
    } const cases[] = {
        { "primary interface", IFirst::kInterfaceId, S_OK },
        { "second interface", ISecond::kInterfaceId, S_OK },
        { "implemented but not listed", IUnlisted::kInterfaceId, E_NOINTERFACE },
        { "IUnknown itself", kUnknownInterfaceId, E_NOINTERFACE },
        { "another family", MakeStreamInterfaceId(0x01), E_NOINTERFACE },
    };
    auto* implementation = static_cast<CTwoFaces*>(object.Get());
    for (auto const& c : cases) {
        // The out-parameter starts as a non-null sentinel, so a failing call that wrote anything
        // into it, even nullptr, is caught.
        void* sentinel = &destroyed;
        void* out = sentinel;
        EXPECT_EQ(object->QueryInterface(c.id, &out), c.result) << c.what;
        if (c.result == S_OK) {
            // A successful query adds a reference (1 to 2), and it is released at once so that the
            // next case starts from 1 again.
            EXPECT_EQ(implementation->RefCount(), 2) << c.what;
            static_cast<IUnknown*>(out)->Release();
        } else {
            EXPECT_EQ(out, sentinel) << c.what << ": the out-parameter is left alone";
            EXPECT_EQ(implementation->RefCount(), 1) << c.what;
        }
    }

    void* out = nullptr;
    ASSERT_EQ(object->QueryInterface(ISecond::kInterfaceId, &out), S_OK);
    auto* second = static_cast<ISecond*>(out);
    // With several bases, the ISecond subobject sits at another address than IFirst, so the
    // pointer must be adjusted to that interface.
    EXPECT_EQ(second, static_cast<ISecond*>(implementation)) << "the pointer is that interface's own";
    EXPECT_EQ(second->Second(), 2);
    second->Release();
    // Dropping the CComPtr's reference releases the last one, so the object is destroyed here.
    object.Release();
    EXPECT_TRUE(destroyed);
}

TEST(RefCountedObject, ReferencesTakenAndDroppedOnSeveralThreadsAreNotLost)
{
    // A callback object is held by the user-interface thread and a worker at
    // once; a lost update would leave it alive or delete it under a user.
    bool destroyed = false;
    auto* object = new CTwoFaces(destroyed);
    // The extra reference is held through the whole loop, so the threads' AddRef and Release pairs
    // never take the count to zero.
    static_cast<IFirst*>(object)->AddRef();
    constexpr int kRounds = 200000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([object] {
            // Each thread runs 200000 pairs and mixes the two interfaces, since both work on the
            // same counter.
            for (int i = 0; i < kRounds; ++i) {
                static_cast<IFirst*>(object)->AddRef();
                static_cast<ISecond*>(object)->Release();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(object->RefCount(), 1);
    static_cast<IFirst*>(object)->Release();
    EXPECT_TRUE(destroyed);
}

/*
 * Checks how an object handle turns back into an object, a display name and a stream key, and what
 * it yields once the object is gone. The fixture registers objects with cManager and keeps them in
 * m_objects, so a handle made from one can be resolved until that object is deleted. The tests
 * then go through Get, operator->, GetName and the stream calls, some after putting a raw number
 * in m_nHandle to reach states that construction from an object does not give.
 */
#include "core/cHandle.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "tests/fixtures/TestObjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class HandleTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (cObject* pObject : m_objects)
            delete pObject;
    }
    // The GUID, name and flags are set before cManager::Add, so the manager receives a finished
    // object. The fixture owns the result; a test that wants it gone earlier must use Delete.
    template <class T>
    T* Register(cGUID const& guid, char const* pName, uint16_t nFlags)
    {
        T* pObject = static_cast<T*>(T::New(TestObjectPool(), nullptr));
        pObject->SetGUID(guid);
        if (pName) {
            cName name;
            name.Set("%s", pName);
            pObject->SetName(name);
        }
        pObject->SetFlags(nFlags);
        EXPECT_TRUE(cManager::Add(pObject));
        m_objects.push_back(pObject);
        return pObject;
    }
    // Takes the pointer out of m_objects before freeing it; otherwise TearDown would delete the
    // same object a second time.
    void Delete(cObject* pObject)
    {
        std::erase(m_objects, pObject);
        delete pObject;
    }

    std::vector<cObject*> m_objects;
};

TEST_F(HandleTest, NamesForNullLiveUnnamedAndGoneObjects)
{
    cHandle const none;
    EXPECT_EQ(none, cHandle(nullptr));
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_EQ(none.operator->(), nullptr);
    EXPECT_STREQ(none.GetName(), "<none>");

    TestObject* pNamed = Register<TestObject>(cGUID(0x6D000001, 1), "Crate", 0);
    TestObject* pUnnamed = Register<TestObject>(cGUID(0x6D000002, 1), nullptr, 0);
    cHandle const named(pNamed);
    EXPECT_EQ(named.Get(), pNamed);
    EXPECT_EQ(named.operator->(), pNamed);
    EXPECT_STREQ(named.GetName(), "Crate");
    EXPECT_STREQ(cHandle(pUnnamed).GetName(), "( Unnamed )");
    EXPECT_FALSE(named == cHandle(pUnnamed));

    Delete(pNamed);
    EXPECT_EQ(named.Get(), nullptr);
    EXPECT_STREQ(named.GetName(), "[???]");
}

TEST_F(HandleTest, ValuesOutsideTheTableResolveToNothing)
{
    // Slot bits 8,192 and up were never handed out: no read past the table.
    for (uint32_t nValue : {0x00012000u, 0x0001FFFFu, 0xFFFFFFFFu}) {
        cHandle handle;
        handle.m_nHandle = nValue;
        EXPECT_EQ(handle.Get(), nullptr) << std::hex << nValue;
        EXPECT_EQ(handle.operator->(), nullptr) << std::hex << nValue;
        EXPECT_STREQ(handle.GetName(), "[???]");
    }
}

TEST_F(HandleTest, StreamFormIsTheKeyOfALoadedObject)
{
    cGUID const guid(0x6D000010, 0x00001234);
    TestObject* pLoaded = Register<TestObject>(guid, "Loaded", cObject::FLAG_LOADED);
    TestObject* pPlaceholder = Register<TestObject>(cGUID(0x6D000020, 0x1234), "Placeholder", 0);

    // Both arrays start zeroed, so the bytes after the last key compare equal.
    uint8_t buffer[32] = {};
    cOutStream out(buffer, sizeof buffer);
    cHandle(pLoaded).Write(out);
    cHandle(pPlaceholder).Write(out);
    cHandle().Write(out);
    cHandle gone(pPlaceholder);
    gone.m_nHandle ^= 0x00020000; // another tag: resolves to nothing
    gone.Write(out);
    cObjectKey(cGUID(0x6D000030, 0)).Write(out); // a key nothing is registered under

    // The same bits as the keys themselves; nothing resolved is key 0.
    uint8_t expected[32] = {};
    cOutStream keys(expected, sizeof expected);
    cObjectKey(guid).Write(keys);
    // A placeholder still writes its own key; lacking FLAG_LOADED matters when the key is read
    // back.
    cObjectKey(pPlaceholder->GetGUID()).Write(keys);
    cObjectKey().Write(keys);
    cObjectKey().Write(keys);
    cObjectKey(cGUID(0x6D000030, 0)).Write(keys);
    ASSERT_EQ(out.m_nBitPos, keys.m_nBitPos);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 32), std::vector<uint8_t>(expected, expected + 32));

    // The reader assigns every time: the loaded object's handle, else 0
    // (an object never loaded, no object, an unknown key).
    cInStream in(buffer, sizeof buffer);
    cHandle read;
    read.Read(in);
    EXPECT_EQ(read, cHandle(pLoaded));
    for (int i = 0; i < 4; ++i) {
        // Presetting a live handle shows that Read stores 0 itself and does not just leave an old
        // value.
        read = cHandle(pLoaded);
        read.Read(in);
        EXPECT_EQ(read.m_nHandle, 0u) << i;
    }
    EXPECT_FALSE(in.m_bOverflow);
}

TEST_F(HandleTest, TypedHandlesResolveOnlyToTheirClass)
{
    TestObject* pObject = Register<TestObject>(cGUID(0x6D000040, 1), nullptr, 0);
    TestFileObject* pFile = Register<TestFileObject>(cGUID(0x6D000041, 1), nullptr, 0);

    cHandleT<TestObject> const base(pFile);
    EXPECT_EQ(base.Get(), pFile);
    EXPECT_EQ(base.operator->(), pFile);

    // A handle read from a file may name an object of another class.
    cHandleT<TestFileObject> mistyped;
    mistyped.m_nHandle = pObject->GetHandle();
    // The untyped Get finds the object, so the null results below come from the class check alone.
    EXPECT_EQ(mistyped.cHandle::Get(), pObject);
    EXPECT_EQ(mistyped.Get(), nullptr);
    EXPECT_EQ(mistyped.operator->(), nullptr);
    EXPECT_EQ(cHandleT<TestFileObject>(pFile).Get(), pFile);
}

} // namespace

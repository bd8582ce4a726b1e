#pragma once
// A pointer value for containers that own what it points at: the set of
// debug helpers keeps cPtr values and deletes the objects they point at
// when it is destroyed (cSet). The container decides when the object goes,
// so a cPtr itself neither copies nor deletes it: the tree may copy its
// values between nodes freely, and exactly one delete happens, the
// container's.
#include <functional>

template <class T>
class cPtr {
public:
    constexpr cPtr() = default;
    constexpr cPtr(T* pObject) : m_pObject(pObject) {}

    T* Get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    // The raw pointer, for the owner's delete.
    operator T*() const { return m_pObject; }

    // Ordered and equal by address: the set's order of its helpers.
    friend bool operator<(cPtr const& a, cPtr const& b) { return std::less<T*>()(a.m_pObject, b.m_pObject); }
    friend bool operator==(cPtr const& a, cPtr const& b) { return a.m_pObject == b.m_pObject; }

private:
    T* m_pObject = nullptr;
};

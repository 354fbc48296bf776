#pragma once
// SmartPtr<T>: the program's reference-counted pointer. Copies share one object
// (or one array made with new[]); the last release deletes it.
//
// Threads: the counts are plain ints. Every SmartPtr is created, copied and
// released on the rendering thread; host threads hand their results over to
// that thread and never touch a SmartPtr themselves.
//
// A shared object is made in one place (the constructor from a new object, or
// MakeSmartPtr / MakeSmartArray); two SmartPtrs built separately from the same
// raw pointer would each delete it.
#include <cstddef>
#include <utility>

template <typename T>
class SmartPtr {
  public:
    SmartPtr() = default;
    // Takes ownership of a new object (array: made with new[]).
    explicit SmartPtr(T* object, bool array = false) {
        if (object == nullptr) return;
        m_count = new int(1);
        m_second = new int(1);
        m_holder = new Holder{object};
        m_array = array;
    }
    SmartPtr(const SmartPtr& other) { share(other); }
    SmartPtr(SmartPtr&& other) noexcept { take(other); }
    virtual ~SmartPtr() { Release(); }

    SmartPtr& operator=(const SmartPtr& other) {
        if (other.m_count == nullptr) {
            Release();
            return *this;
        }
        if (m_count != nullptr && m_holder == other.m_holder) return *this;
        Release();
        share(other);
        return *this;
    }
    SmartPtr& operator=(SmartPtr&& other) noexcept {
        if (this == &other) return *this;
        if (m_count != nullptr && m_holder == other.m_holder) {
            other.Release();
            return *this;
        }
        Release();
        take(other);
        return *this;
    }

    // Drops this reference; the last one deletes the object. The pointer is
    // empty afterwards, so a second Release does nothing.
    void Release() {
        if (m_count != nullptr) {
            if (*m_count <= 1) {
                if (m_array)
                    delete[] m_holder->object;
                else
                    delete m_holder->object;
                delete m_holder;
            } else {
                --*m_count;
            }
        }
        if (m_second != nullptr) {
            if (*m_second <= 1) {
                delete m_second;
                delete m_count;
            } else {
                --*m_second;
            }
        }
        m_count = nullptr;
        m_second = nullptr;
        m_holder = nullptr;
        m_array = false;
    }

    T* get() const { return m_holder ? m_holder->object : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    T& operator[](size_t i) const { return get()[i]; }
    explicit operator bool() const { return get() != nullptr; }
    bool IsNull() const { return get() == nullptr; }
    bool IsArray() const { return m_array; }
    // The two counts (0 when empty).
    int GetCount() const { return m_count ? *m_count : 0; }
    int GetSecondCount() const { return m_second ? *m_second : 0; }

  private:
    struct Holder {
        T* object;
    };

    void share(const SmartPtr& other) {
        m_count = other.m_count;
        m_second = other.m_second;
        m_holder = other.m_holder;
        m_array = other.m_array;
        if (m_count) ++*m_count;
        if (m_second) ++*m_second;
    }
    void take(SmartPtr& other) {
        m_count = std::exchange(other.m_count, nullptr);
        m_second = std::exchange(other.m_second, nullptr);
        m_holder = std::exchange(other.m_holder, nullptr);
        m_array = std::exchange(other.m_array, false);
    }

    int* m_count = nullptr;
    int* m_second = nullptr;
    Holder* m_holder = nullptr;
    bool m_array = false;
};

template <typename T, typename... Args>
SmartPtr<T> MakeSmartPtr(Args&&... args) {
    return SmartPtr<T>(new T(std::forward<Args>(args)...));
}

template <typename T>
SmartPtr<T> MakeSmartArray(size_t n) {
    return SmartPtr<T>(new T[n](), true);
}

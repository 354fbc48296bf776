#pragma once
// The preference store: one XML document <root><KEY>text</KEY>...</root> that the
// host keeps as a single string under "DATA". Used by the rendering thread and by
// the host's preference natives on other threads, so every operation is locked.
#include <mutex>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

class UserPreferences {
  public:
    // How the stored string travels to and from the host. The default goes
    // through the JNI host class; tests put their own functions in.
    struct HostIo {
        // True with the stored text; false when the host has none (null).
        bool (*load)(std::string& out) = nullptr;
        // True when the host took the text.
        bool (*save)(const std::string& text) = nullptr;
    };

    static UserPreferences* getInstance();

    // Replaces the host functions; a null member restores the JNI default.
    void setHostIo(const HostIo& io);

    void clear();
    bool load();
    bool save(bool force);

    // Keys must be XML names (ASCII letters, digits, '_', '-', '.', not starting
    // with a digit, '-' or '.'); other keys are refused with false.
    bool set(const char* key, const char* value);
    bool get(const char* key, std::string& out);
    bool setAsInteger(const char* key, int value);
    int getAsInteger(const char* key, int defaultValue);

    tinyxml2::XMLElement* get_root(bool create);
    tinyxml2::XMLElement* get_element(const char* name, tinyxml2::XMLElement* parent, bool create);

    bool isDirty();
    void setDirty();

    // For callers that walk nested elements returned by get_root/get_element:
    // hold the store's (recursive) lock for the whole walk.
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    // The lock held for a scope.
    class Guard {
      public:
        explicit Guard(UserPreferences& prefs) : prefs_(prefs) { prefs_.lock(); }
        ~Guard() { prefs_.unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

      private:
        UserPreferences& prefs_;
    };

    // The printed (indented) document.
    std::string print();

    static bool isValidKey(const char* key);

    UserPreferences(const UserPreferences&) = delete;
    UserPreferences& operator=(const UserPreferences&) = delete;

  private:
    UserPreferences();
    ~UserPreferences();

    tinyxml2::XMLElement* findRoot();
    void resetToEmptyRoot();

    std::recursive_mutex mutex_;
    unsigned char dirty_ = 0;
    tinyxml2::XMLDocument* doc_ = nullptr;
    HostIo io_ = {};
};

// The JNI host functions (static getString/putString of VeskPreferences with the
// activity as the Context, key "DATA").
bool vesk_preferencesHostLoad(std::string& out);
bool vesk_preferencesHostSave(const std::string& text);

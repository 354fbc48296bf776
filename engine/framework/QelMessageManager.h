#pragma once
// Message tables: texts by message id, one table per loaded message file
// ("sysmes*.dat": i16 count N, then N texts of u16 big-endian length and UTF-8
// bytes). Ids past a table's count fall back to the built-in texts 10001-10038.

class QelMessageManager {
  public:
    static constexpr int kTableCount = 4;

    QelMessageManager() = default;
    virtual ~QelMessageManager();
    QelMessageManager(const QelMessageManager&) = delete;
    QelMessageManager& operator=(const QelMessageManager&) = delete;

    void Initialize();
    // Replaces the table with the messages of a file image. A null image or a
    // count below 1 leaves the table empty (true). A file that runs past its
    // size is corrupt: the table is left empty and the result is false.
    bool Load(int table, const void* data, int size);
    bool LoadFromFile(int table, const char* name);
    void UnLoad(int table);
    void Release();

    const char* GetMessage(int id, int table = 0) const;
    int GetCount(int table = 0) const;

  private:
    struct Table {
        char** texts = nullptr;
        int count = 0;
    };
    Table tables_[kTableCount] = {};
};

// The built-in texts of ids 10001-10038; null for any other id.
const char* vesk_getStaticMessage(int id);

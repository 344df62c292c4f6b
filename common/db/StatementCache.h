#pragma once

#include <QString>

#include <functional>
#include <unordered_map>
#include <utility>

namespace Db {

// Prepared statements by their text, at most `capacity` of them: the one
// used least recently goes when another comes. A program that builds many
// different statements over a day (searches with changing filters) keeps
// a bounded number prepared.
template <typename Statement> class StatementCache
{
public:
    using Release = std::function<void(Statement&)>;

    StatementCache(int capacity, Release release)
        : m_capacity(capacity), m_release(std::move(release))
    {
    }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() { clear(); }

    // The statement of that text, marked as just used; nullptr when none.
    Statement* find(const QString& sql)
    {
        auto it = m_entries.find(sql);
        if (it == m_entries.end())
            return nullptr;
        it->second.used = ++m_clock;
        return &it->second.statement;
    }

    Statement& insert(const QString& sql, Statement statement)
    {
        if (int(m_entries.size()) >= m_capacity)
            evictLeastUsed();
        auto it = m_entries.emplace(sql, Entry{std::move(statement), ++m_clock}).first;
        return it->second.statement;
    }

    void clear()
    {
        for (auto& entry : m_entries)
            m_release(entry.second.statement);
        m_entries.clear();
    }

    // Lets go of every statement without releasing it: for a connection
    // whose engine is already gone, where releasing would reach into it.
    void abandon()
    {
        new std::unordered_map<QString, Entry>(std::move(m_entries)); // never freed, on purpose
        m_entries.clear();
    }

    int size() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        Statement statement;
        quint64 used = 0;
    };

    void evictLeastUsed()
    {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->second.used < oldest->second.used)
                oldest = it;
        if (oldest != m_entries.end()) {
            m_release(oldest->second.statement);
            m_entries.erase(oldest);
        }
    }

    int m_capacity;
    Release m_release;
    std::unordered_map<QString, Entry> m_entries;
    quint64 m_clock = 0;
};

} // namespace Db

// Small component classes built on kavo::Unknown for the frame's tests, a
// counting outer object for aggregation, helpers to build test class tables
// and a worker thread that runs steps on one thread of its own.
#pragma once

#include "com/com.h"
#include "server/ClassFactory.h"
#include "server/CoclassTable.h"
#include "server/Unknown.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace frametest {

struct ITestWidget : IUnknown {
    static constexpr IID iid = MakeGuid("{AFA932C9-D392-504A-A69A-E302CD957295}");
    virtual HRESULT Poke(LONG* value) = 0;

protected:
    ~ITestWidget() = default;
};

struct ITestGadget : IUnknown {
    static constexpr IID iid = MakeGuid("{DFE2660F-4284-50E0-A1C5-56950A5AEA19}");
    virtual HRESULT Tag(LONG* value) = 0;

protected:
    ~ITestGadget() = default;
};

// An interface no test class answers.
struct ITestUnanswered : IUnknown {
    static constexpr IID iid = MakeGuid("{DD044F38-0074-52E6-97F0-91FA7B185057}");

protected:
    ~ITestUnanswered() = default;
};

inline constexpr CLSID CLSID_TestWidget = MakeGuid("{97073AEB-83EA-5476-BE08-BB1FE6E95F90}");
inline constexpr CLSID CLSID_TestSingleton = MakeGuid("{1D392A86-3B3A-5A9A-A7A4-C7E1473A4466}");
inline constexpr CATID CATID_TestCategoryA = MakeGuid("{0526504C-1A91-50D2-A084-8EA1C4BE81E3}");
inline constexpr CATID CATID_TestCategoryB = MakeGuid("{5EB600DB-084B-5F85-BD3B-1BD17F31CD49}");

// What happened to the test objects of the process.
struct Events {
    static inline std::atomic<int> constructed{0};
    static inline std::atomic<int> destroyed{0};
    static inline std::atomic<int> finalReleases{0};
    static inline std::atomic<int> destroyedWithoutFinalRelease{0};
    static inline std::atomic<DWORD> lastDestroyingThread{0};

    static int Live() { return constructed - destroyed; }
};

// How the next TestWidget construction ends.
enum class ConstructMode { Normal, BadAlloc, OtherException };
inline std::atomic<ConstructMode> g_constructMode{ConstructMode::Normal};

class TestWidget : public kavo::Unknown, public ITestWidget, public ITestGadget {
    KAVO_INTERFACES(TestWidget, ITestWidget, ITestGadget)
    KAVO_CLASS_ID(CLSID_TestWidget)

public:
    explicit TestWidget(IUnknown* outer) : Unknown(outer)
    {
        switch (g_constructMode.load()) {
        case ConstructMode::BadAlloc:
            throw std::bad_alloc();
        case ConstructMode::OtherException:
            throw std::runtime_error("construction refused");
        case ConstructMode::Normal:
            break;
        }
        ++Events::constructed;
    }

    HRESULT Poke(LONG* value) override
    {
        RETURN_IF_NULL_OUT(value);
        *value = 7;
        return S_OK;
    }
    HRESULT Tag(LONG* value) override
    {
        RETURN_IF_NULL_OUT(value);
        *value = static_cast<LONG>(creator_);
        return S_OK;
    }
    void FinalRelease() override
    {
        ++Events::finalReleases;
        finalReleased_ = true;
    }

    DWORD Creator() const { return creator_; }

protected:
    ~TestWidget() override
    {
        if (!finalReleased_)
            ++Events::destroyedWithoutFinalRelease;
        Events::lastDestroyingThread = GetCurrentThreadId();
        ++Events::destroyed;
    }

private:
    DWORD creator_ = GetCurrentThreadId();
    bool finalReleased_ = false;
};

// A class that no factory creates: it keeps the base's class identity.
class PlainObject : public kavo::Unknown, public ITestWidget {
    KAVO_INTERFACES(PlainObject, ITestWidget)

public:
    PlainObject() : Unknown(nullptr) {}
    HRESULT Poke(LONG*) override { return S_OK; }
};

inline constexpr CLSID CLSID_NamedWidget = MakeGuid("{063E2422-3360-531A-9D0D-D3B1C4234A1B}");

// A creatable class whose identity names it three ways: the C++ class
// "NamedWidgetImpl", registered as "NamedWidget", answering "Named widget"
// from GetClassNameW.
class NamedWidget : public kavo::Unknown, public ITestWidget {
    KAVO_INTERFACES(NamedWidget, ITestWidget)
    KAVO_CLASS_ID(CLSID_NamedWidget)

public:
    static constexpr kavo::ClassIdentity Identity{&CLSID_NamedWidget, L"NamedWidgetImpl", L"NamedWidget",
                                                  L"Named widget"};
    explicit NamedWidget(IUnknown* outer) : Unknown(outer) {}
    HRESULT Poke(LONG*) override { return S_OK; }
};

// A counting outer object that aggregates an inner object.
class TestOuter final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IUnknown::iid) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; }
    ULONG refs() const { return refs_; }

private:
    std::atomic<ULONG> refs_{1};
};

// The reference count of any object: add one and release it again.
inline ULONG RefCountOf(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// A class identifier whose first 32 bits are data1 and whose other bytes are
// set from tail.
inline CLSID TestClassId(std::uint32_t data1, std::uint32_t tail = 0)
{
    CLSID id{data1, 0x5A5A, 0x4B4B, {0x80, 0x11, 0, 0, 0, 0, 0, 0}};
    id.Data4[4] = static_cast<std::uint8_t>(tail >> 24);
    id.Data4[5] = static_cast<std::uint8_t>(tail >> 16);
    id.Data4[6] = static_cast<std::uint8_t>(tail >> 8);
    id.Data4[7] = static_cast<std::uint8_t>(tail);
    return id;
}

// Descriptions over identifiers the test keeps alive, all of TestWidget.
inline std::vector<kavo::CoclassDescription> WidgetRows(const std::vector<CLSID>& ids,
                                                        const wchar_t* name = L"TestWidget")
{
    std::vector<kavo::CoclassDescription> rows;
    for (const CLSID& id : ids)
        rows.push_back(kavo::ClassRow<TestWidget>(id, name));
    return rows;
}

// A thread that runs steps one at a time, each to its end, on itself; an
// optional identifier is set as the thread's identifier first.
class WorkerThread {
public:
    explicit WorkerThread(DWORD threadId = 0)
        : thread_([this, threadId] {
              if (threadId)
                  SetCurrentThreadIdForTests(threadId);
              Loop();
          })
    {
        Run([] {});
    }
    ~WorkerThread()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        ready_.notify_all();
        thread_.join();
    }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void Run(std::function<void()> step)
    {
        std::unique_lock lock(mutex_);
        step_ = std::move(step);
        done_ = false;
        ready_.notify_all();
        finished_.wait(lock, [this] { return done_; });
    }

private:
    void Loop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return stop_ || step_; });
            if (!step_)
                return;
            auto step = std::move(step_);
            step_ = nullptr;
            lock.unlock();
            step();
            lock.lock();
            done_ = true;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable finished_;
    std::function<void()> step_;
    bool done_ = true;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace frametest

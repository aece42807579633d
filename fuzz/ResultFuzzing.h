// What the result file and package fuzz targets share: a scratch folder
// with the result's own folder inside it, the utilities objects over the
// library's classes, a class that must never be created, and the listing
// that shows what a run wrote.
#pragma once

#include "FuzzTarget.h"

#include "dataelements/DEUtilities.h"
#include "server/ClassFactory.h"
#include "utilities/core/GPUtilities.h"

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

namespace fuzztarget {

// A class no result may create: its class object aborts the run.
inline constexpr CLSID kForbiddenClass = MakeGuid("{6E0B5F0E-52B3-5C55-9C1F-3F1A7A0C2D11}");

class ResultScratch {
public:
    explicit ResultScratch(const std::string& name)
        : root_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))),
          folder_(root_ / "result")
    {
        std::filesystem::create_directories(folder_);
        Install(CLSID_GPUtilities, new kavo::SingletonClassFactory<kavo::GPUtilities>());
        Install(CLSID_DEUtilities, new kavo::SingletonClassFactory<kavo::DEUtilities>());
        FUZZ_CHECK(CoRegisterPlatformFunction(kForbiddenClass, [](IUnknown*, REFIID, void**) -> HRESULT {
                       FUZZ_CHECK(!"a class the result may not create was created");
                       return E_FAIL;
                   }) == S_OK);
    }
    ~ResultScratch() { std::filesystem::remove_all(root_); }
    ResultScratch(const ResultScratch&) = delete;
    ResultScratch& operator=(const ResultScratch&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }

    // Every path below the scratch root (the result's folder included).
    std::set<std::filesystem::path> Listing() const { return ListingOf(root_); }

    static std::set<std::filesystem::path> ListingOf(const std::filesystem::path& root)
    {
        std::set<std::filesystem::path> paths;
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end;
             it.increment(error))
            paths.insert(it->path());
        return paths;
    }

    // Lets the thread's utilities objects go, with everything they keep.
    static void ReleaseSingletons()
    {
        for (const CLSID* clsid : {&CLSID_DEUtilities, &CLSID_GPUtilities}) {
            ComPtr<ISingleton> singleton;
            if (SUCCEEDED(
                    CoGetClassObject(*clsid, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid, singleton.put_void())))
                singleton->ReleaseInstance();
        }
    }

    static ComPtr<kavo::GPUtilities> Utilities()
    {
        ComPtr<IGPUtilities4> face;
        FUZZ_CHECK(CoCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_INPROC_SERVER, IGPUtilities4::iid,
                                    face.put_void()) == S_OK);
        return ComPtr<kavo::GPUtilities>(dynamic_cast<kavo::GPUtilities*>(face.get()));
    }

    // Writes the bytes as a file of the result's folder.
    void Write(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) const
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.good());
    }

    // One run: the bytes as the result's file of that name, opened by
    // open(utilities, path); then nothing may have been written in the
    // scratch folder and no exception may have escaped.
    template <class Open>
    void Run(const char* name, const std::uint8_t* data, std::size_t size, Open open) const
    {
        try {
            const std::filesystem::path file = folder_ / name;
            Write(file, data, size);
            const auto before = Listing();
            {
                auto utilities = Utilities();
                open(utilities.get(), platform::WideFromSystem(file.native()));
            }
            ReleaseSingletons();
            FUZZ_CHECK(Listing() == before);
            std::filesystem::remove(file);
        } catch (...) {
            FUZZ_CHECK(!"an exception escaped");
        }
    }

private:
    static void Install(REFCLSID clsid, IClassFactory* made)
    {
        auto factory = ComPtr<IClassFactory>::attach(made);
        FUZZ_CHECK(CoRegisterPlatformClass(clsid, factory.get()) == S_OK);
    }

    std::filesystem::path root_;
    std::filesystem::path folder_;
};

} // namespace fuzztarget

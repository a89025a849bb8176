#include "notewindow/shared_note_gdi.h"

#include <map>
#include <mutex>
#include <tuple>

namespace dj {
namespace {

using FontKey = std::tuple<int, int, std::wstring>;

struct Cache {
    std::mutex lock;  // windows of tests may live on several threads; the program's all live on one
    std::map<FontKey, std::weak_ptr<const UniqueGdiObject>> fonts;
    std::map<COLORREF, std::weak_ptr<const UniqueGdiObject>> brushes;
};

// Never destroyed: a window that goes while the process exits still finds it.
Cache& TheCache() {
    static auto* const cache = new Cache;
    return *cache;
}

template <typename Key, typename Make>
SharedGdiObject Share(std::map<Key, std::weak_ptr<const UniqueGdiObject>>& objects, const Key& key,
                      Make make) {
    auto found = objects.find(key);
    if (found != objects.end()) {
        if (SharedGdiObject held = found->second.lock()) return held;
    }
    // Entries of objects that went are dropped as new ones come, so the map stays as small as what is held.
    for (auto it = objects.begin(); it != objects.end();)
        it = it->second.expired() ? objects.erase(it) : ++it;
    auto made = std::make_shared<const UniqueGdiObject>(make());
    objects[key] = made;
    return made;
}

}  // namespace

SharedGdiObject SharedNoteFont(int height, int weight, const std::wstring& face) {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    return Share(cache.fonts, FontKey{height, weight, face}, [&] {
        return UniqueGdiObject(::CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                             DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
    });
}

SharedGdiObject SharedSolidBrush(COLORREF color) {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    return Share(cache.brushes, color, [&] { return UniqueGdiObject(::CreateSolidBrush(color)); });
}

size_t SharedNoteGdiObjectsForTests() {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    size_t held = 0;
    for (const auto& [key, object] : cache.fonts) held += !object.expired();
    for (const auto& [key, object] : cache.brushes) held += !object.expired();
    return held;
}

}  // namespace dj

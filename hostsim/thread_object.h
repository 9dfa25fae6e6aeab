// A thread's own object of type T, made on its first use.
//
// MinGW's runtime may free a thread's thread_local storage before it runs
// the destructors of the objects kept there, so on Windows the object lives
// on the heap and is neither destroyed nor freed when its thread ends (a few
// bytes a thread); elsewhere it is an ordinary thread_local, destroyed with
// its thread. Tag tells apart objects of one type.
#pragma once

namespace hostsim {

template <class T, class Tag = T>
T& threadObject() {
#ifdef _WIN32
    thread_local T* object = nullptr;
    if (object == nullptr) object = new T;
    return *object;
#else
    thread_local T object;
    return object;
#endif
}

}  // namespace hostsim

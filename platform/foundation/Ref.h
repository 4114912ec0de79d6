#pragma once
// Objects with identity are shared; a weak property is a WeakRef.
#include <memory>

template <class T> using Ref = std::shared_ptr<T>;
template <class T> using WeakRef = std::weak_ptr<T>;

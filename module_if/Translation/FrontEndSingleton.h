#pragma once

#include "core_comp/CBrx2Exception.h"

#include <mutex>

// The process's instance of a legacy front-end: created on first use over
// the translation layer that getTranslation gives, opened once and never
// deleted. Any failure of the creation or the opening (the translation
// layer's getSingleton throws the integer 0 when it has no instance) becomes
// a CBrx2Exception with the front-end's failure text; the next call tries
// again.
template <class FrontEnd, class TranslationGetter>
FrontEnd* obtainFrontEnd(FrontEnd*& instance, const char* failureText, TranslationGetter getTranslation)
{
    static std::mutex creationMutex;
    std::lock_guard<std::mutex> guard(creationMutex);
    try {
        if (!instance)
            instance = new FrontEnd(*getTranslation());
        instance->openOnce();
    } catch (...) {
        throw OZR_BRX2::CBrx2Exception(failureText);
    }
    return instance;
}

#pragma once
// A service that starts after video, stops before it and acts at every flip
// (the dynamic vertex cache, render targets, the dynamic display lists).
// Constructing one appends it to the video layer's circular list
// (eVideo::s_pRegisterInit), so the list runs in construction order; the
// video layer calls Initialize from eVideoPlatform::Initialize, Uninitialize
// from eVideoPlatform::Uninitialize and Flip from eVideo::FlipRegistered.
//
// The registrants are static objects; their order across source files is
// fixed by constructing them in one file (platform/eVideoRegistrants.cpp).
class eIVideoRegisterInit {
public:
    eIVideoRegisterInit();
    // Unlinks the registrant.
    virtual ~eIVideoRegisterInit();
    eIVideoRegisterInit(eIVideoRegisterInit const&) = delete;
    eIVideoRegisterInit& operator=(eIVideoRegisterInit const&) = delete;

    // False stops the video start-up.
    virtual bool Initialize() = 0;
    virtual void Uninitialize() = 0;
    virtual char const* GetName() const = 0;
    virtual void Flip() = 0;

    eIVideoRegisterInit* m_pNext;
    eIVideoRegisterInit* m_pPrev;
};

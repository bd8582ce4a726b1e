#pragma once
// A periodic wave whose parameters come from data, evaluated at a time
// (texture coordinate animation passes seconds).

struct mWaveGen {
    float m_fBase;
    float m_fAmplitude;
    float m_fPhase;     // added to the time before the frequency scales it
    float m_fFrequency; // cycles per unit of time
    int m_nType;        // see the wave types below

    // Wave types: the shape s of the fractional cycle f; the value is
    // base + amplitude * s (types 0 and 1 give base and base + amplitude).
    enum : int {
        kConstant = 0,  // base
        kFull = 1,      // base + amplitude
        kSine = 2,      // sin(360 f degrees)
        kTriangle = 3,  // 4f - 1 below f = 0.5, else 3 - 4f
        kSquare = 4,    // 1 below f = 0.5, else -1
        kRampUp = 5,    // f
        kRampDown = 6,  // 1 - f
        kRampUpToo = 7, // f, as kRampUp
    };

    // The value at time t. Any other type gives base. For a negative
    // frequency * (t + phase) the fraction f lies in (-1, 0] and the shapes
    // leave their usual ranges.
    float Calculate(float t) const;
};

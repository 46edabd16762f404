#pragma once

/** Spectrum and minimum-phase routines of the capture conversion. Single precision; complex
    arrays hold n values as 2n floats (real, imaginary) in natural order. n is a power of two.
    Any thread (each call has its own working memory). */

/** Forward complex FFT of the n values in x into y: Y[k] = sum_m x[m] e^(-j 2 pi k m / n), not
    scaled. `w` (a caller's twiddle table), `radix` and `size` are accepted for the classic
    signature; this transform keeps its own tables and reads none of them (w may be null). x is
    left unchanged. */
void DSPF_sp_fftSPxSP_natural (int n, float* x, float* w, float* y, int radix, int size);

/** Inverse complex FFT: y[m] = (1/n) sum_k x[k] e^(+j 2 pi k m / n). Same arguments. */
void DSPF_sp_ifftSPxSP_natural (int n, float* x, float* w, float* y, int radix, int size);

/** Power (magnitude == 0) or magnitude spectrum of 8192 real samples: out gets bins 0..4095.
    No window, no scaling (a full-scale sine on bin b gives the magnitude 4096). */
void getSpectrum (const float* samples, float* out, int magnitude);

/** Analytic signal of the n complex values in x (via the spectrum: bins 1..n/2-1 doubled, bins
    above n/2 cleared) into y. */
void hilbert2 (int n, float* x, float* y);

/** The real minimum-phase impulse response (n taps into h) of the magnitude response mag,
    bins 0..n-1 over the whole circle. An exact zero magnitude counts as e^-30. */
void Magnitude2MinPhase (int n, const float* mag, float* h);

/*
 * Builds a runnable neural model from a JSON document and plays audio through it. get_dsp checks
 * the version and the sizes first, copies the weights, and picks a WaveNet, Lstm or ConvNet, whose
 * constructor takes the weights in file order from one WeightReader and insists that none are left
 * over. Playing goes through process, which cuts the audio into pieces no longer than the working
 * matrices that setMaxBlock has sized. The convolution models keep their past in HistoryBuffers
 * and the LSTM in its cells, so the output depends on what was played before.
 */
#include "capture/NamDsp.h"

#include <Eigen/Dense>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <vector>

namespace nam
{
using Matrix = Eigen::MatrixXf;
using Vector = Eigen::VectorXf;
using json = nlohmann::json;

//==============================================================================
void DSP::applyMaxBlock (int maxBufferSize)
{
    // At least 1, because process and prewarm advance by maxBlock and would never finish with a
    // step of zero.
    maxBlock = std::max (1, maxBufferSize);
    setMaxBlock (maxBlock);
}

// Plays silence and throws the output away; what counts is the state it leaves behind. Whole
// blocks are played, so the length is rounded up: 24000 samples with a maxBlock of 4096 take six
// blocks, 24576 samples.
void DSP::prewarm()
{
    const long needed = prewarmSamples();
    if (needed <= 0)
        return;
    std::vector<float> zeros ((size_t) maxBlock, 0.0f), out ((size_t) maxBlock);
    for (long done = 0; done < needed; done += maxBlock)
        processBlock (zeros.data(), out.data(), maxBlock);
}

// The blocks must be sized before the prewarm, which already plays through them. Nothing is set to
// zero: in the convolution models the silence outlasts the receptive field and pushes earlier
// input out, while an LSTM goes on from its present state and not from the file's initial one.
void DSP::Reset (double, int maxBufferSize)
{
    applyMaxBlock (maxBufferSize);
    prewarm();
}

void DSP::process (const float* input, float* output, int frames)
{
    // With a maxBlock of 4096, 10240 frames go through as 4096, 4096 and 2048. A count of zero or
    // less does nothing.
    for (int done = 0; done < frames;)
    {
        const int n = std::min (maxBlock, frames - done);
        processBlock (input + done, output + done, n);
        done += n;
    }
}

namespace
{
/** A model of a kind, version or option this runner does not build. */
[[noreturn]] void refuse (const std::string& why) { throw ModelError (why); }
/** A file whose description and weights do not fit together, or whose values are of the wrong kind. */
[[noreturn]] void broken (const std::string& why) { throw ModelError (why, ModelError::Kind::damaged); }

//==============================================================================
/** Reads the weights in file order; running past the end is a count mismatch. */
class WeightReader
{
public:
    // Keeps a reference, so the list must outlive the reader. The models copy the values they take
    // and need neither afterwards.
    explicit WeightReader (const std::vector<float>& w) : weights (w) {}

    // The other reads go through here and share one position, so a matrix or vector that runs past
    // the end throws at its first missing value.
    float next()
    {
        if (pos >= weights.size())
            broken ("The model has fewer weights than its configuration needs");
        return weights[pos++];
    }
    /** rows x cols, row-major in the file. */
    Matrix matrix (int rows, int cols)
    {
        // Filled element by element because Eigen stores this type column by column, while the
        // file has rows; a plain memory copy would transpose it.
        Matrix m (rows, cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                m (r, c) = next();
        return m;
    }
    Vector vector (int n)
    {
        Vector v (n);
        for (int i = 0; i < n; ++i)
            v (i) = next();
        return v;
    }
    // pos never passes the size, so the unsigned difference cannot wrap. The constructors require
    // 0 here after their last read, which catches a configuration that is too small for its
    // weights.
    size_t remaining() const { return weights.size() - pos; }

private:
    const std::vector<float>& weights;
    size_t pos = 0;
};

//==============================================================================
enum class Activation { tanh, hardTanh, fastTanh, relu, leakyRelu, sigmoid };

// The match is exact, including case. An unlisted name goes to refuse and not to broken: it is an
// option that is not built here, not a sign of damage.
Activation activationNamed (const std::string& name)
{
    static const std::pair<const char*, Activation> names[] = {
        { "Tanh", Activation::tanh }, { "Hardtanh", Activation::hardTanh }, { "Fasttanh", Activation::fastTanh },
        { "ReLU", Activation::relu }, { "LeakyReLU", Activation::leakyRelu }, { "Sigmoid", Activation::sigmoid } };
    for (const auto& [n, a] : names)
        if (name == n)
            return a;
    refuse ("Unknown activation \"" + name + "\"");
}

// Serves both as an activation and as the gate of gated WaveNet layers. It works element by
// element, so x can be read and overwritten in one statement.
template <typename Block>
void sigmoidInPlace (Block&& x)
{
    x = (1.0f + (-x.array()).exp()).inverse().matrix();
}

float fastTanh (float x)
{
    // A quotient of polynomials in place of the exponentials of tanh. The denominator is at least
    // 2.445, since its second term cannot be negative, so no input divides by zero; the leading
    // factor x carries the sign and gives 0 at 0.
    const float ax = std::fabs (x), x2 = x * x;
    return x * (2.45550750702956f + 2.45550750702956f * ax + (0.893229853513558f + 0.821226666969744f * ax) * x2)
           / (2.44506634652299f + (2.44506634652299f + x2) * std::fabs (x + 0.814642734961073f * x * ax));
}

// The forwarding reference lets callers pass a view, such as the upper rows of a matrix, and have
// the matrix behind it changed in place.
template <typename Block>
void activate (Activation a, Block&& x)
{
    switch (a)
    {
        case Activation::tanh:      x = x.array().tanh().matrix(); break;
        case Activation::hardTanh:  x = x.array().max (-1.0f).min (1.0f).matrix(); break;
        case Activation::fastTanh:  x = x.unaryExpr ([] (float v) { return fastTanh (v); }); break;
        case Activation::relu:      x = x.array().max (0.0f).matrix(); break;
        case Activation::leakyRelu: x = x.unaryExpr ([] (float v) { return v > 0.0f ? v : 0.01f * v; }); break;
        case Activation::sigmoid:   sigmoidInPlace (x); break;
    }
}

//==============================================================================
/** A layer's input with the history its dilated convolution reaches back into. The current
    block is written at `pos`; columns before it are the past. When a block does not fit, the
    history is moved to the front. */
class HistoryBuffer
{
public:
    // Keeps room for at least two full blocks after the history, so that moves to the front stay
    // rare. A history of 1024 with blocks of 4096 gives 1024 + 8192 = 9216 columns. With an
    // unchanged size both the contents and the position stay as they are.
    void configure (int rows, int history, int maxBlock)
    {
        hist = history;
        const int capacity = history + std::max (2 * maxBlock, 4096);
        if (buffer.rows() != rows || buffer.cols() != capacity)
        {
            Matrix fresh = Matrix::Zero (rows, capacity);
            if (buffer.size() > 0 && buffer.rows() == rows)
            {
                // keep the most recent history across a change of block size
                fresh.middleCols (0, hist) = buffer.middleCols (pos - hist, hist);
            }
            buffer.swap (fresh);
            // Starting at hist and not at 0 keeps the reads of past within the buffer; pos is
            // never below hist from here on.
            pos = hist;
        }
    }

    /** The columns for a block of n frames (call before writing them). */
    auto block (int n)
    {
        // With 9216 columns and a history of 1024, two blocks of 4096 fill the buffer, and the
        // third first moves columns 8192 to 9215 to the front. eval makes a temporary copy,
        // because source and target can overlap. The move shifts columns, so views taken earlier
        // no longer show the same frames.
        if (pos + n > buffer.cols())
        {
            buffer.middleCols (0, hist) = buffer.middleCols (pos - hist, hist).eval();
            pos = hist;
        }
        return buffer.middleCols (pos, n);
    }
    /** The block shifted `back` frames into the past. */
    auto past (int back, int n) { return buffer.middleCols (pos - back, n); }
    // Turns the current block into history. It must wait until the layer has read its input for
    // the last time, since past counts back from pos.
    void advance (int n) { pos += n; }

private:
    Matrix buffer;
    int hist = 0, pos = 0;
};

//==============================================================================
class WaveNet final : public DSP
{
public:
    WaveNet (const json& config, WeightReader& w, double rate) : DSP (rate)
    {
        const auto& layersJson = config.at ("layers");
        if (! layersJson.is_array() || layersJson.empty())
            broken ("WaveNet \"layers\" must be a non-empty list");
        // A head that is present but null counts as absent.
        if (config.contains ("head") && ! config.at ("head").is_null())
            refuse ("WaveNet head is not supported");

        // The audio enters as one channel. The previous head size is compared from the second
        // array on, so its 0 is never used.
        int previousChannels = 1, previousHead = 0;
        for (size_t j = 0; j < layersJson.size(); ++j)
        {
            const auto& a = layersJson[j];
            LayerArray arr;
            arr.inputSize = a.at ("input_size").get<int>();
            const int conditionSize = a.at ("condition_size").get<int>();
            arr.channels = a.at ("channels").get<int>();
            arr.kernel = a.at ("kernel_size").get<int>();
            arr.gated = a.at ("gated").get<bool>();
            arr.headBias = a.at ("head_bias").get<bool>();
            arr.headSize = a.at ("head_size").get<int>();
            arr.activation = activationNamed (a.at ("activation").get<std::string>());
            const auto dilations = a.at ("dilations").get<std::vector<int>>();

            // The condition fed to each layer is the input signal itself, which has one row.
            if (conditionSize != 1)
                refuse ("WaveNet condition_size must be 1");
            if (arr.channels < 1 || arr.kernel < 1 || arr.headSize < 1 || arr.inputSize < 1 || dilations.empty())
                broken ("WaveNet layer array " + std::to_string (j) + " has an empty size");
            if (j == 0 && arr.inputSize != 1)
                refuse ("WaveNet first layer array must have input_size 1");
            // An array takes its input from the previous array's residual output and starts its
            // skip sum from that array's head output. The two checks here make those matrices fit;
            // otherwise the products and sums in processBlock would have mismatched rows.
            if (j > 0 && arr.inputSize != previousChannels)
                broken ("WaveNet layer array " + std::to_string (j) + " input_size does not match the previous channels");
            if (j > 0 && arr.channels != previousHead)
                broken ("WaveNet layer array " + std::to_string (j) + " channels do not match the previous head_size");
            // The last head output is the audio, so it must be a single row.
            if (j + 1 == layersJson.size() && arr.headSize != 1)
                refuse ("WaveNet last layer array must have head_size 1");
            for (int d : dilations)
                if (d < 1)
                    broken ("WaveNet dilations must be positive");

            // A gated layer computes twice the rows: the upper C are the filter and the lower C
            // the gate.
            const int C = arr.channels, Z = arr.gated ? 2 * C : C;
            // From here on the order of the reads is the file's layout, and moving one would shift
            // the weights after it. An ungated layer with 2 channels and kernel 3 takes 12 + 2 + 2
            // + 4 + 2 = 22 values.
            arr.rechannel = w.matrix (C, arr.inputSize);
            for (int d : dilations)
            {
                Layer l;
                l.dilation = d;
                // Conv weights are stored [out][in][tap], tap innermost.
                l.taps.assign ((size_t) arr.kernel, Matrix (Z, C));
                for (int o = 0; o < Z; ++o)
                    for (int i = 0; i < C; ++i)
                        for (int k = 0; k < arr.kernel; ++k)
                            l.taps[(size_t) k] (o, i) = w.next();
                l.convBias = w.vector (Z);
                l.mixin = w.vector (Z);
                l.oneByOne = w.matrix (C, C);
                l.oneByOneBias = w.vector (C);
                arr.layers.push_back (std::move (l));
            }
            arr.headRechannel = w.matrix (arr.headSize, C);
            // Without a head bias nothing is read and zeros stand in, so processBlock can add the
            // vector in both cases.
            arr.headBiasValues = arr.headBias ? w.vector (arr.headSize) : Vector::Zero (arr.headSize);
            previousChannels = C;
            previousHead = arr.headSize;
            arrays.push_back (std::move (arr));
        }
        // A single factor closes the list, so the count can be checked only after it is taken.
        headScale = w.next();
        if (w.remaining() != 0)
            broken ("The model has more weights than its configuration needs");

        // Reaches add up along the chain of layers: dilations 1, 2, 4 up to 512 with kernel 3
        // reach back 2 x 1023 = 2046 samples.
        receptiveField = 0;
        for (const auto& arr : arrays)
            for (const auto& l : arr.layers)
                receptiveField += (long) l.dilation * (arr.kernel - 1);
    }

    // One more than the reach, so that the last sample of the prewarm depends on silence alone.
    long prewarmSamples() const override { return 1 + receptiveField; }

protected:
    void setMaxBlock (int maxBufferSize) override
    {
        for (auto& arr : arrays)
        {
            const int C = arr.channels, Z = arr.gated ? 2 * C : C;
            for (auto& l : arr.layers)
                l.input.configure (C, l.dilation * (arr.kernel - 1), maxBufferSize);
            // Resizing need not keep the contents, and nothing here has to survive: processBlock
            // writes these blocks before it reads them. Only the layer inputs above carry sound
            // from one call to the next.
            arr.z.resize (Z, maxBufferSize);
            arr.skip.resize (C, maxBufferSize);
            arr.residualOut.resize (C, maxBufferSize);
            arr.headOut.resize (arr.headSize, maxBufferSize);
        }
        condition.resize (1, maxBufferSize);
    }

    // Each layer writes its result straight into the input history of the next, so a layer's input
    // is in place when its turn comes. n must not exceed the size given to setMaxBlock.
    void processBlock (const float* input, float* output, int n) override
    {
        condition.leftCols (n) = Eigen::Map<const Eigen::RowVectorXf> (input, n);
        const auto x = condition.leftCols (n);

        for (size_t j = 0; j < arrays.size(); ++j)
        {
            auto& arr = arrays[j];
            const int C = arr.channels;
            auto skip = arr.skip.leftCols (n);
            // The skip sum starts from silence in the first array and from the previous head
            // output in later ones, so the head signal runs through the arrays beside the residual
            // signal.
            if (j == 0)
                skip.setZero();
            else
                skip = arrays[j - 1].headOut.leftCols (n);

            // Requested before any read of past, because block may move the history.
            auto first = arr.layers.front().input.block (n);
            if (j == 0)
                first.noalias() = arr.rechannel * x;
            else
                first.noalias() = arr.rechannel * arrays[j - 1].residualOut.leftCols (n);

            for (size_t li = 0; li < arr.layers.size(); ++li)
            {
                auto& l = arr.layers[li];
                auto z = arr.z.leftCols (n);
                const int K = arr.kernel;
                // The last tap weighs the current sample and earlier taps reach further back. With
                // kernel 3 and dilation 4, tap 2 reads the present, tap 1 reads 4 frames back and
                // tap 0 reads 8. This first product assigns and the following ones add, so nothing
                // of the previous layer stays in z.
                z.noalias() = l.taps[(size_t) K - 1] * l.input.past (0, n);
                for (int k = 0; k < K - 1; ++k)
                    z.noalias() += l.taps[(size_t) k] * l.input.past (l.dilation * (K - 1 - k), n);
                z.colwise() += l.convBias;
                // A column of Z values times the single input row adds the dry signal to each row
                // with a weight of its own.
                z.noalias() += l.mixin * x;

                // A view into z and not a copy: activation and gate change z itself, and the skip
                // sum and the 1x1 product below read the result.
                auto filter = z.topRows (C);
                activate (arr.activation, filter);
                if (arr.gated)
                {
                    auto gate = z.bottomRows (C);
                    sigmoidInPlace (gate);
                    filter.array() *= gate.array();
                }
                skip += filter;

                // The last layer has no successor whose history could take its output, so that
                // goes to residualOut for the next array.
                const bool last = li + 1 == arr.layers.size();
                if (last)
                {
                    auto out = arr.residualOut.leftCols (n);
                    out = l.input.past (0, n);
                    out.noalias() += l.oneByOne * filter;
                    out.colwise() += l.oneByOneBias;
                }
                else
                {
                    auto out = arr.layers[li + 1].input.block (n);
                    // The residual path: the layer's unchanged input plus the 1x1 product and its
                    // bias.
                    out = l.input.past (0, n);
                    out.noalias() += l.oneByOne * filter;
                    out.colwise() += l.oneByOneBias;
                }
                // Only now, since the residual sum above still needed the current block at offset
                // 0. The next layer's buffer has been written but not advanced; that happens at
                // the end of its own turn.
                l.input.advance (n);
            }
            auto head = arr.headOut.leftCols (n);
            head.noalias() = arr.headRechannel * skip;
            head.colwise() += arr.headBiasValues;
        }
        // Written after the last array is done. The constructor made sure that this head has
        // exactly one row.
        Eigen::Map<Eigen::RowVectorXf> (output, n) = headScale * arrays.back().headOut.topLeftCorner (1, n);
    }

private:
    struct Layer
    {
        int dilation = 1;
        std::vector<Matrix> taps;   // per tap k: Z x C; tap K-1 takes the current sample
        Vector convBias, mixin, oneByOneBias;
        Matrix oneByOne;
        HistoryBuffer input;
    };
    // The sizes are kept beside the matrices because setMaxBlock needs them again each time the
    // block size changes.
    struct LayerArray
    {
        int inputSize = 1, channels = 1, kernel = 1, headSize = 1;
        bool gated = false, headBias = false;
        Activation activation = Activation::tanh;
        Matrix rechannel, headRechannel;
        Vector headBiasValues;
        std::vector<Layer> layers;
        // Each array has its own set, because the next array reads residualOut and headOut after
        // this one is done.
        Matrix z, skip, residualOut, headOut;   // working blocks
    };

    std::vector<LayerArray> arrays;
    Matrix condition;
    float headScale = 1.0f;
    long receptiveField = 0;
};

//==============================================================================
class Lstm final : public DSP
{
public:
    Lstm (const json& config, WeightReader& w, double rate) : DSP (rate), fileRate (rate)
    {
        if (config.at ("input_size").get<int>() != 1)
            refuse ("LSTM input_size must be 1");
        // The hidden size fixes each matrix below; the file gives no separate weight count per
        // cell.
        hidden = config.at ("hidden_size").get<int>();
        const int count = config.at ("num_layers").get<int>();
        if (hidden < 1 || count < 1)
            broken ("LSTM hidden_size and num_layers must be positive");
        for (int n = 0; n < count; ++n)
        {
            Cell cell;
            // The first cell hears the single audio sample and later cells the hidden values of
            // the cell below.
            const int inputs = n == 0 ? 1 : hidden;
            // One matrix holds the weights of the four gates for input and hidden state together.
            // With 16 hidden values the first cell takes 64 x 17 weights, 64 biases and 2 x 16
            // initial values, 1184 in all.
            cell.weights = w.matrix (4 * hidden, inputs + hidden);
            cell.bias = w.vector (4 * hidden);
            cell.xh = Vector::Zero (inputs + hidden);
            // The hidden state lives in the tail of xh, behind the input, so a single product
            // covers both.
            cell.xh.tail (hidden) = w.vector (hidden);   // h0
            cell.c = w.vector (hidden);                  // c0
            cell.gates.resize (4 * hidden);
            cells.push_back (std::move (cell));
        }
        headWeights = w.vector (hidden);
        headBias = w.next();
        if (w.remaining() != 0)
            broken ("The model has more weights than its configuration needs");
    }

    // An LSTM has no finite reach, so it gets half a second of silence: 24000 samples at 48000 Hz.
    // A file without a rate arrives here as -1 and gets one sample.
    long prewarmSamples() const override
    {
        return fileRate > 0 ? (long) std::floor (0.5 * fileRate) : 1;
    }

protected:
    // Nothing to size: the samples are taken one at a time and the cells' vectors do not depend on
    // the block length.
    void setMaxBlock (int) override {}

    void processBlock (const float* input, float* output, int n) override
    {
        const int H = hidden;
        // The samples cannot be computed as a block, since each one needs the state left by the
        // one before.
        for (int t = 0; t < n; ++t)
        {
            float v = input[t];
            const Vector* below = nullptr;
            for (auto& cell : cells)
            {
                // Later cells read the hidden state that the cell below has just computed for this
                // same sample, so the order of the cells matters.
                if (below == nullptr)
                    cell.xh (0) = v;
                else
                    cell.xh.head (H) = below->tail (H);
                cell.gates.noalias() = cell.weights * cell.xh;
                cell.gates += cell.bias;
                // The four quarters are, in order, input gate, forget gate, candidate and output
                // gate; the constructor's row layout has to match.
                auto g = cell.gates.array();
                // These three are Eigen expressions and not results. They are worked out where
                // they are used below, so gates must not change before then.
                const auto i = (1.0f + (-g.segment (0, H)).exp()).inverse();
                const auto f = (1.0f + (-g.segment (H, H)).exp()).inverse();
                const auto o = (1.0f + (-g.segment (3 * H, H)).exp()).inverse();
                // The cell state comes first, because the new hidden state is made from it. The
                // old value is both read and replaced here, element by element.
                cell.c.array() = f * cell.c.array() + i * g.segment (2 * H, H).tanh();
                cell.xh.tail (H).array() = o * cell.c.array().tanh();
                below = &cell.xh;
            }
            output[t] = headWeights.dot (cells.back().xh.tail (H)) + headBias;
        }
    }

private:
    struct Cell
    {
        Matrix weights;
        Vector bias, xh, c, gates;   // xh: [input; h]
    };
    // Kept only to work out the length of the prewarm.
    double fileRate;
    int hidden = 1;
    std::vector<Cell> cells;
    Vector headWeights;
    float headBias = 0.0f;
};

//==============================================================================
class ConvNet final : public DSP
{
public:
    ConvNet (const json& config, WeightReader& w, double rate) : DSP (rate)
    {
        channels = config.at ("channels").get<int>();
        const auto dilations = config.at ("dilations").get<std::vector<int>>();
        const bool batchnorm = config.at ("batchnorm").get<bool>();
        activation = activationNamed (config.at ("activation").get<std::string>());
        if (channels < 1 || dilations.empty())
            broken ("ConvNet channels and dilations must not be empty");
        for (size_t b = 0; b < dilations.size(); ++b)
        {
            // A dilation below 1 would make the older tap read the present or the future.
            if (dilations[b] < 1)
                broken ("ConvNet dilations must be positive");
            Block block;
            block.dilation = dilations[b];
            const int inputs = b == 0 ? 1 : channels;
            // The kernel has two taps, each in a matrix of its own. The first block has one input
            // column, for the audio.
            block.older = Matrix (channels, inputs);
            block.current = Matrix (channels, inputs);
            // [out][in][tap], tap innermost; tap 0 takes the sample `dilation` back.
            for (int o = 0; o < channels; ++o)
                for (int i = 0; i < inputs; ++i)
                {
                    block.older (o, i) = w.next();
                    block.current (o, i) = w.next();
                }
            if (batchnorm)
            {
                // The four vectors must be read in this order; the declarators of one statement
                // are evaluated from left to right, so they are.
                const Vector mean = w.vector (channels), var = w.vector (channels);
                const Vector gamma = w.vector (channels), beta = w.vector (channels);
                const float eps = w.next();
                // gamma (x - mean) / sqrt(var + eps) + beta is rewritten as scale x + offset,
                // which spares the running model the normalisation. With gamma 2, var 4, eps 0,
                // mean 1 and beta 3, scale is 1 and offset 2.
                block.scale = gamma.array() / (var.array() + eps).sqrt();
                block.offset = beta.array() - block.scale.array() * mean.array();
            }
            else
            {
                // The file then holds a plain bias for the convolution, which takes the place of
                // the offset; with normalisation no such bias is read.
                block.scale = Vector::Ones (channels);
                block.offset = w.vector (channels);
            }
            blocks.push_back (std::move (block));
            // With two taps a block reaches back by just its dilation.
            receptiveField += dilations[b];
        }
        headWeights = w.vector (channels);
        headBias = w.next();
        if (w.remaining() != 0)
            broken ("The model has more weights than its configuration needs");
    }

    long prewarmSamples() const override { return 1 + receptiveField; }

protected:
    void setMaxBlock (int maxBufferSize) override
    {
        // The history needed is one dilation, and the rows must match the input columns of the two
        // tap matrices.
        for (size_t b = 0; b < blocks.size(); ++b)
            blocks[b].input.configure (b == 0 ? 1 : channels, blocks[b].dilation, maxBufferSize);
        last.resize (channels, maxBufferSize);
    }

    void processBlock (const float* input, float* output, int n) override
    {
        // Only the first block is fed here; the others receive their input from the loop.
        blocks.front().input.block (n) = Eigen::Map<const Eigen::RowVectorXf> (input, n);
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            auto& block = blocks[b];
            // All the blocks share this one matrix. That works because each result is copied into
            // the next block's history before the next round overwrites it, and the final round
            // leaves its result for the head.
            auto out = last.leftCols (n);
            out.noalias() = block.current * block.input.past (0, n);
            out.noalias() += block.older * block.input.past (block.dilation, n);
            // Scale and offset come between convolution and activation, where the normalisation
            // they stand for belongs.
            out = (out.array().colwise() * block.scale.array()).matrix();
            out.colwise() += block.offset;
            activate (activation, out);
            block.input.advance (n);
            if (b + 1 < blocks.size())
                blocks[b + 1].input.block (n) = out;
        }
        Eigen::Map<Eigen::RowVectorXf> y (output, n);
        y.noalias() = headWeights.transpose() * last.leftCols (n);
        y.array() += headBias;
    }

private:
    struct Block
    {
        int dilation = 1;
        Matrix older, current;     // C x inputs each
        Vector scale, offset;      // batch normalisation folded in (scale 1 and the bias without it)
        HistoryBuffer input;
    };
    int channels = 1;
    Activation activation = Activation::tanh;
    std::vector<Block> blocks;
    Matrix last;
    Vector headWeights;
    float headBias = 0.0f;
    long receptiveField = 0;
};

//==============================================================================
[[noreturn]] void tooLarge (const std::string& what, long value, long limit)
{
    throw ModelError (what + " " + std::to_string (value) + " (at most " + std::to_string (limit) + ")", ModelError::Kind::tooLarge);
}

/** A size from the configuration, refused beyond `limit` before anything is built from it. */
long sized (const json& object, const char* key, const char* what, long limit)
{
    // Checks the kind and the upper limit. Zero and negative values pass and are left to the
    // constructors.
    const auto& v = object.at (key);
    if (! v.is_number_integer())
        broken (std::string ("\"") + key + "\" must be a whole number");
    const auto value = v.get<long long>();
    // long has 32 bits on Windows, so a huge value is capped for the message instead of being cut
    // to some other number.
    if (value > limit)
        tooLarge (what, value > std::numeric_limits<long>::max() ? std::numeric_limits<long>::max() : (long) value, limit);
    return (long) value;
}

std::vector<long> dilationsOf (const json& object, const char* what)
{
    const auto& list = object.at ("dilations");
    if (! list.is_array())
        broken ("\"dilations\" must be a list");
    // The length is tested before the list is copied, so an oversized list costs no memory here.
    if ((long) list.size() > limits::layers)
        tooLarge (std::string (what) + " layers", (long) list.size(), limits::layers);
    std::vector<long> out;
    for (const auto& d : list)
    {
        if (! d.is_number_integer())
            broken ("Dilations must be whole numbers");
        const auto value = d.get<long long>();
        if (value > limits::dilation)
            tooLarge ("dilation", value > std::numeric_limits<long>::max() ? std::numeric_limits<long>::max() : (long) value, limits::dilation);
        out.push_back ((long) value);
    }
    return out;
}

/** Work, reach and state of the model the configuration describes, refused beyond the limits
    before any weight is read: a refusal costs no more than reading the configuration. */
void checkSize (const std::string& architecture, const json& config)
{
    // An architecture not named below leaves these totals at zero and passes; get_dsp refuses it
    // when it comes to choose the class.
    long multiplies = 0, reach = 0, state = 0;
    if (architecture == "WaveNet")
    {
        const auto& arrays = config.at ("layers");
        if (arrays.is_array() && (long) arrays.size() > limits::layerArrays)
            tooLarge ("layer arrays", (long) arrays.size(), limits::layerArrays);
        // The constructor reports this case with a text of its own, so nothing is thrown here.
        if (! arrays.is_array())
            return;
        for (const auto& a : arrays)
        {
            const long inputs = sized (a, "input_size", "input size", limits::channels);
            const long c = sized (a, "channels", "channels", limits::channels);
            const long k = sized (a, "kernel_size", "kernel size", limits::kernelSize);
            const long head = sized (a, "head_size", "head size", limits::channels);
            const long z = a.at ("gated").get<bool>() ? 2 * c : c;
            // The products at the array's entrance and head, which occur once and not once per
            // layer.
            multiplies += c * inputs + head * c;
            for (long d : dilationsOf (a, "WaveNet"))
            {
                // Convolution, input mixing and the 1x1 product of one layer. Ungated, with 16
                // channels and kernel 3, that makes 768 + 16 + 256 = 1040.
                multiplies += z * c * std::max (1L, k) + z + c * c;
                reach += d * std::max (0L, k - 1);
                // The layer's history plus an allowance of frames for each channel.
                state += c * (std::max (0L, d * (k - 1)) + limits::workingFrames);
            }
        }
    }
    else if (architecture == "LSTM")
    {
        const long hidden = sized (config, "hidden_size", "hidden size", limits::lstmHidden);
        const long count = sized (config, "num_layers", "LSTM layers", limits::lstmLayers);
        // An upper bound that treats the cells alike: a gate row has at most 2 x hidden inputs,
        // although the first cell has fewer. One layer of 16 counts as 4 x 16 x 33 = 2112. Reach
        // and state stay at zero.
        multiplies = count * 4 * hidden * (2 * hidden + 1);
    }
    else if (architecture == "ConvNet")
    {
        const long c = sized (config, "channels", "channels", limits::channels);
        for (long d : dilationsOf (config, "ConvNet"))
        {
            // Two taps of c x c each. The first block, with its single input, is counted as if it
            // had c inputs.
            multiplies += 2 * c * c;
            reach += d;
            state += c * (d + limits::workingFrames);
        }
    }
    if (reach > limits::receptiveField)
        tooLarge ("a reach of samples", reach, limits::receptiveField);
    if (multiplies > limits::multipliesPerSample)
        tooLarge ("multiplications a sample", multiplies, limits::multipliesPerSample);
    if (state > limits::stateValues)
        tooLarge ("state values", state, limits::stateValues);
}

//==============================================================================
void checkVersion (const json& doc)
{
    if (! doc.contains ("version") || ! doc.at ("version").is_string())
        broken ("The model file has no version");
    const auto v = doc.at ("version").get<std::string>();
    // The whole text must match: "0.5.4" is accepted, "0.5" is malformed and "0.6.0" is well
    // formed but unsupported. The pattern is static so that it is compiled once.
    static const std::regex form ("([0-9]+)\\.([0-9]+)\\.([0-9]+)");
    std::smatch m;
    if (! std::regex_match (v, m, form))
        broken ("Malformed model version \"" + v + "\"");
    if (std::stoul (m[1]) != 0 || std::stoul (m[2]) != 5)
        refuse ("Unsupported model version " + v + " (version 0.5 is supported)");
}

std::optional<double> metadataNumber (const json& meta, const char* key)
{
    // A missing or null entry means that the value is unknown. An entry of another type refuses
    // the whole model instead of being ignored.
    if (! meta.is_object() || ! meta.contains (key) || meta.at (key).is_null())
        return std::nullopt;
    if (! meta.at (key).is_number())
        broken (std::string ("Metadata \"") + key + "\" must be a number");
    return meta.at (key).get<double>();
}
} // namespace

//==============================================================================
std::unique_ptr<DSP> get_dsp (const json& doc)
{
    // Missing keys and wrong types make the JSON library throw from at and get. The handler at the
    // end turns those into ModelError, so callers have one exception type to deal with for bad
    // content.
    try
    {
        if (! doc.is_object())
            throw ModelError ("The model file is not a JSON object", ModelError::Kind::unreadable);
        checkVersion (doc);
        const auto architecture = doc.at ("architecture").get<std::string>();
        const auto& config = doc.at ("config");
        if (! config.is_object())
            broken ("The model's \"config\" must be an object");

        // Comes before the weights are copied and before the constructors allocate anything from
        // these sizes.
        checkSize (architecture, config);
        // Stays negative when the file names no rate, which prewarmSamples of the LSTM tests for.
        // A null rate counts as missing.
        double rate = -1.0;
        if (doc.contains ("sample_rate") && ! doc.at ("sample_rate").is_null())
        {
            rate = doc.at ("sample_rate").get<double>();
            // The prewarm runs for a time in samples that grows with the rate.
            if (! (rate >= limits::lowestSampleRate && rate <= limits::highestSampleRate))
            {
                std::ostringstream text;
                text << "sample rate " << rate << " Hz (from " << limits::lowestSampleRate << " to " << limits::highestSampleRate << " Hz)";
                throw ModelError (text.str(), ModelError::Kind::sampleRate);
            }
        }

        const auto& weightList = doc.at ("weights");
        if (! weightList.is_array())
            broken ("The model's weights must be a list");
        // Tested before reserve, so that the list's length cannot demand more memory than the
        // limit allows.
        if (weightList.size() > limits::weights)
            tooLarge ("weights", (long) weightList.size(), (long) limits::weights);
        std::vector<float> weights;
        weights.reserve (weightList.size());
        for (const auto& v : weightList)
        {
            if (! v.is_number())
                broken ("The model's weights must be numbers");
            // Whole numbers are accepted as well; values are read in double precision and rounded
            // to float here.
            weights.push_back ((float) v.get<double>());
        }

        // The reader refers to the local list, and both end with this call, after the constructor
        // has copied what it needs.
        WeightReader reader (weights);
        std::unique_ptr<DSP> model;
        if (architecture == "WaveNet")
            model = std::make_unique<WaveNet> (config, reader, rate);
        else if (architecture == "LSTM")
            model = std::make_unique<Lstm> (config, reader, rate);
        else if (architecture == "ConvNet")
            model = std::make_unique<ConvNet> (config, reader, rate);
        else
            refuse ("Unsupported model architecture \"" + architecture + "\" (WaveNet, LSTM and ConvNet are supported)");

        // The model is already built here, but a wrong entry still throws, and the unique_ptr then
        // frees it.
        if (doc.contains ("metadata"))
        {
            const auto& meta = doc.at ("metadata");
            model->loudness = metadataNumber (meta, "loudness");
            model->inputLevelDbu = metadataNumber (meta, "input_level_dbu");
            model->outputLevelDbu = metadataNumber (meta, "output_level_dbu");
        }
        // Leaves the model ready to play without a Reset. The size must be set first, since the
        // prewarm plays blocks of it. A later Reset may choose another size and prewarms again.
        model->applyMaxBlock (4096);
        model->prewarm();
        return model;
    }
    catch (const ModelError&)
    {
        // Passed on unchanged, so that the kind of failure set at the throw is kept.
        throw;
    }
    catch (const json::exception& e)
    {
        throw ModelError (std::string ("The model file is not a valid model: ") + e.what(), ModelError::Kind::damaged);
    }
}

std::unique_ptr<DSP> get_dsp (const std::filesystem::path& modelFile)
{
    std::error_code error;
    // The overload with an error code reports a missing file without throwing, so it leaves as a
    // ModelError like the other refusals.
    const auto bytes = std::filesystem::file_size (modelFile, error);
    if (error)
        throw ModelError ("Cannot open model file: " + modelFile.string(), ModelError::Kind::unreadable);
    // Refused before the file is opened; parsing needs memory that grows with the file.
    if (bytes > limits::fileBytes)
        tooLarge ("bytes", (long) std::min<std::uintmax_t> (bytes, (std::uintmax_t) std::numeric_limits<long>::max()), (long) limits::fileBytes);
    std::ifstream in (modelFile, std::ios::binary);
    if (! in)
        throw ModelError ("Cannot open model file: " + modelFile.string(), ModelError::Kind::unreadable);
    json doc;
    try
    {
        doc = json::parse (in);
    }
    catch (const json::exception& e)
    {
        // Text that is not JSON counts as unreadable, whereas JSON that does not describe a model
        // counts as damaged in the other overload.
        throw ModelError (std::string ("The model file is not JSON: ") + e.what(), ModelError::Kind::unreadable);
    }
    return get_dsp (doc);
}
} // namespace nam

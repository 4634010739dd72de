// @file morvek-tap.js
// @brief Audio worklet: passes the music through unchanged and posts what it played to the page.
//
// Runs on the browser's audio thread. Blocks of processorOptions.blockFrames interleaved
// stereo frames go to the main thread with the context frame of their first sample.

class MorvekTap extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.blockFrames = options.processorOptions.blockFrames;
    this.block = new Float32Array(2 * this.blockFrames);
    this.filled = 0;       // frames in this.block
    this.blockFrame = 0;   // context frame of this.block[0]
  }

  process(inputs, outputs) {
    const input = inputs[0];
    const output = outputs[0];
    const frames = output[0].length;
    // An input with no channels (the source has not started) is silence.
    const left = input.length > 0 ? input[0] : null;
    const right = input.length > 1 ? input[1] : left;
    for (let channel = 0; channel < output.length; ++channel) {
      const source = channel === 0 ? left : right;
      if (source) output[channel].set(source); else output[channel].fill(0);
    }
    for (let i = 0; i < frames; ++i) {
      if (this.filled === 0) this.blockFrame = currentFrame + i;
      this.block[2 * this.filled] = left ? left[i] : 0;
      this.block[2 * this.filled + 1] = right ? right[i] : 0;
      if (++this.filled === this.blockFrames) {
        this.port.postMessage({ frame: this.blockFrame, samples: this.block }, [this.block.buffer]);
        this.block = new Float32Array(2 * this.blockFrames);
        this.filled = 0;
      }
    }
    return true;
  }
}

registerProcessor('morvek-tap', MorvekTap);

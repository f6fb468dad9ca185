// The page's side of the song: the AudioContext, the synthesizer's worklet and its SoundFont,
// and the machine's MIDI calls, gathered at each retrace and sent with the machine's time.
'use strict';

class VqAudio {
  // The SoundFont the page plays the song with, a file beside the page.
  static DEFAULT_SOUNDFONT = 'FluidR3_GM.sf3';
  // A run not yet heard sends its batches this many at a time.
  static HELD_BATCHES = 512;

  constructor(note) {
    this.note = note;  // shows a line on the page
    this.ctx = null;
    this.node = null;
    this.gain = null;
    this.batch = [];
    this.held = [];       // [now, events] batches of a run not yet heard, sent together
    this.holding = false;  // from a muted start or a seek's cut to the unmute
    this.report = null;
    this.state = 'off';  // off, armed, ready, silent
    this.sf = null;      // the SoundFont's fetch: {name, done (a Promise), data, why}
    this.fetched = 0;  // page time (ms) the SoundFont's fetch ended
    this.muted = false;
    this.loading = false;  // the synthesizer is loading the song's presets
    // What a run not yet heard has set up, as a count and a digest, for tests.
    this.setup = {n: 0, digest: 0};
  }

  // As the page loads: the SoundFont, with its progress said in `progress(text)`; once it is
  // here the synthesizer takes it before the click (an AudioContext made without a gesture
  // waits suspended; its worklet runs). It reads the presets' list only: the samples of those
  // the song selects are decoded once the song's tracks have said which.
  fetch(name, progress) {
    const mb = (n) => (n / 1e6).toFixed(1);
    const sf = (this.sf = {name, data: null, why: null});
    sf.done = (async () => {
      try {
        const r = await fetch(name);
        if (!r.ok) throw new Error(`${r.status} ${r.statusText}`);
        const total = Number(r.headers.get('Content-Length')) || 0;
        const parts = [];
        let got = 0;
        const reader = r.body.getReader();
        for (;;) {
          const {done, value} = await reader.read();
          if (done) break;
          parts.push(value);
          got += value.length;
          progress(total ? `music: ${mb(got)} of ${mb(total)} MB` : `music: ${mb(got)} MB`);
        }
        const data = new Uint8Array(got);
        let at = 0;
        for (const p of parts) data.set(p, at), (at += p.length);
        sf.data = data.buffer;
        // Ready once the synthesizer has the SoundFont (onMessage).
        this.ready = () => progress(`music: ${mb(got)} MB, ready`);
        progress(typeof AudioWorkletNode === 'function' ?
                     `music: ${mb(got)} MB, loading the instruments` : `music: ${mb(got)} MB, ready`);
        if (typeof AudioWorkletNode === 'function') {
          if (!this.ctx) this.ctx = new AudioContext({sampleRate: 44100, latencyHint: 'interactive'});
          this.prepare(name);
        }
      } catch (err) {
        sf.why = `the SoundFont ${name} could not be loaded (${err.message})`;
        progress('music: could not be loaded; the show plays without it');
      }
      this.fetched = performance.now();
    })();
  }

  // In the start click: browsers let sound begin only from a user's gesture.
  unlock() {
    if (typeof AudioWorkletNode !== 'function') return false;
    if (!this.ctx) this.ctx = new AudioContext({sampleRate: 44100, latencyHint: 'interactive'});
    this.ctx.resume();
    return true;
  }

  // Before the machine starts: the worklet's modules load and compile while nothing runs,
  // so that they hold up no part of the show (the speed measurement least of all), and the
  // synthesizer takes the SoundFont, so that the song's presets can be loaded as soon as the
  // tracks name them (a run without the song, `song` false, starts without waiting for
  // that). Once only: the page's load may have begun it.
  async prepare(soundfont, song = true) {
    if (!this.ctx) return;
    if (!this.preparing) {
      this.instruments = new Promise((done) => (this.loaded = done));
      this.preparing = this.build(soundfont);
    }
    await this.preparing;
    // The SoundFont has gone to the synthesizer: the instruments are on their way.
    if (song && this.node && !this.why) await this.instruments;
  }

  async build(soundfont) {
    const sf3 = /\.sf3$/i.test(soundfont);
    try {
      // FluidSynth reads compressed (.sf3) SoundFonts only in its build with libsndfile.
      await this.ctx.audioWorklet.addModule(
          sf3 ? 'libfluidsynth-with-libsndfile.js' : 'libfluidsynth.js');
      await this.ctx.audioWorklet.addModule('js-synthesizer.worklet.js');
      await this.ctx.audioWorklet.addModule('synth.worklet.js');
      this.node = new AudioWorkletNode(
          this.ctx, 'vq-synth', {numberOfInputs: 0, outputChannelCount: [2]});
      this.gain = new GainNode(this.ctx, {gain: this.muted ? 0 : 1});
      this.node.connect(this.gain).connect(this.ctx.destination);
    } catch (err) {
      this.node = null;
      this.why = `the synthesizer did not start (${err.message})`;
      return;
    }
    this.node.port.onmessage = (e) => this.onMessage(e.data, soundfont);
    if (!this.sf || this.sf.name !== soundfont) this.fetch(soundfont, () => {});
    await this.sf.done;
    if (!this.sf.data) {
      this.why = this.sf.why;
      return;
    }
    this.node.port.postMessage({type: 'soundfont', data: this.sf.data}, [this.sf.data]);
  }

  // The run plays its sound here; the worklet keeps what is sent before the instruments
  // are loaded. A run that starts again (a seek) comes here again.
  open(soundfont, muted) {
    if (!this.node || this.why) {
      if (this.why && this.state !== 'silent') this.fail(this.why);
      this.state = 'silent';
      return;
    }
    if (this.state === 'off') this.state = 'armed';
    if (muted) this.node.port.postMessage({type: 'mute'});
    this.holding = muted;
  }

  // The song's presets ([bank, program] pairs; null: every one) and the channels that play
  // their default one, from the machine as it loads the tracks: the synthesizer loads their
  // samples now, and none while the song plays. The machine waits for them (`loading`), as
  // in a pause, so that the song's first notes find them and are heard in their place.
  presets(list, defaults) {
    if (!this.node || this.why) return;
    this.loading = true;
    this.node.port.postMessage({type: 'presets', list, defaults});
  }

  onMessage(m, soundfont) {
    if (m.type === 'loaded' || m.type === 'failed') this.loading = false;
    if ((m.type === 'ready' || m.type === 'failed') && this.loaded) this.loaded();
    if (m.type === 'ready') {
      this.state = 'ready';
      if (this.ready) this.ready();
    }
    else if (m.type === 'failed') this.fail(`the SoundFont ${soundfont} could not be loaded (${m.why})`);
    else if (m.type === 'report') this.report = m.report;
  }

  fail(why) {
    this.state = 'silent';
    this.note(`No music: ${why}. The show plays on silently.`);
  }

  setMuted(m) {
    this.muted = m;
    if (this.gain) this.gain.gain.value = m ? 0 : 1;
  }

  // A seek: what sounds and what waits to sound stop; the run that follows sets up afresh.
  cut() {
    this.setup = {n: 0, digest: 0};
    this.batch = [];
    this.held = [];
    this.holding = true;
    if (this.node) this.node.port.postMessage({type: 'cut'});
  }

  midi(t, fn, cx) {
    this.batch.push(t, fn, cx);
    if (this.holding) {
      const s = this.setup;
      s.n++;
      s.digest = (Math.imul(s.digest, 31) + fn * 65536 + cx + ((t / 1e3) | 0)) | 0;
    }
  }

  unmute(t) {
    this.batch.push(t, -1, 0);
    this.holding = false;
  }

  // Machine time now: the batch's events were all sent up to it. A run not yet heard (a fast
  // start, a seek) runs far faster than the audio clock, a batch every few dozen microseconds:
  // its batches go together, as a message each would cost more than the retrace's work.
  retrace(now) {
    if (this.state === 'silent' || this.state === 'off') {
      this.batch = [];
      this.held = [];
      return;
    }
    // While the presets load the synthesizer takes no batch: one placed on its clock then
    // would be placed again once the machine goes on.
    if (this.holding || this.loading) {
      if (this.batch.length) this.held.push([now, this.batch]);
      this.batch = [];
      if (this.held.length >= VqAudio.HELD_BATCHES) this.flush();
      return;
    }
    // Nothing to place yet.
    if (!this.batch.length && this.state !== 'ready' && !this.held.length) return;
    this.held.push([now, this.batch]);
    this.batch = [];
    this.flush();
  }

  flush() {
    if (!this.held.length) return;
    this.node.port.postMessage({type: 'events', batches: this.held});
    this.held = [];
  }

  pause(p) {
    if (!this.ctx) return;
    if (p) this.ctx.suspend();
    else this.ctx.resume();
  }

  end(natural) {
    if (this.node && this.state !== 'silent' && this.state !== 'off') this.flush();
    if (this.node) this.node.port.postMessage({type: 'end', natural});
  }
}

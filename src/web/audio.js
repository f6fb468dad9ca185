// The page's side of the song: the AudioContext, the synthesizer's worklet and its SoundFont,
// and the machine's MIDI calls, gathered at each retrace and sent with the machine's time.
'use strict';

class VqAudio {
  constructor(note) {
    this.note = note;  // shows a line on the page
    this.ctx = null;
    this.node = null;
    this.batch = [];
    this.report = null;
    this.state = 'off';  // off, armed, loading, ready, silent
  }

  // In the start click: browsers let sound begin only from a user's gesture.
  unlock() {
    if (typeof AudioWorkletNode !== 'function') return false;
    this.ctx = new AudioContext({sampleRate: 44100, latencyHint: 'interactive'});
    this.ctx.resume();
    return true;
  }

  // Before the machine starts: the worklet's modules load and compile while nothing runs,
  // so that they hold up no part of the show (the speed measurement least of all).
  async prepare(soundfont) {
    if (!this.ctx) return;
    const sf3 = /\.sf3$/i.test(soundfont);
    try {
      // FluidSynth reads compressed (.sf3) SoundFonts only in its build with libsndfile.
      await this.ctx.audioWorklet.addModule(
          sf3 ? 'libfluidsynth-with-libsndfile.js' : 'libfluidsynth.js');
      await this.ctx.audioWorklet.addModule('js-synthesizer.worklet.js');
      await this.ctx.audioWorklet.addModule('synth.worklet.js');
      this.node = new AudioWorkletNode(
          this.ctx, 'vq-synth', {numberOfInputs: 0, outputChannelCount: [2]});
      this.node.connect(this.ctx.destination);
    } catch (err) {
      this.node = null;
      this.why = `the synthesizer did not start (${err.message})`;
    }
  }

  // The run plays its sound here; the SoundFont comes when the program loads its
  // instruments, as natively, and the worklet keeps what is sent meanwhile.
  open(soundfont, muted) {
    if (!this.node) {
      if (this.why) this.fail(this.why);
      else this.state = 'silent';
      return;
    }
    this.soundfont = soundfont;
    this.state = 'armed';
    this.node.port.onmessage = (e) => this.onMessage(e.data, soundfont);
    if (muted) this.node.port.postMessage({type: 'mute'});
  }

  async load() {
    const soundfont = this.soundfont;
    this.state = 'loading';
    try {
      const r = await fetch(soundfont);
      if (!r.ok) throw new Error(`${r.status} ${r.statusText}`);
      const data = await r.arrayBuffer();
      this.node.port.postMessage({type: 'soundfont', data}, [data]);
    } catch (err) {
      this.fail(`the SoundFont ${soundfont} could not be loaded (${err.message})`);
    }
  }

  onMessage(m, soundfont) {
    if (m.type === 'ready') this.state = 'ready';
    else if (m.type === 'failed') this.fail(`the SoundFont ${soundfont} could not be loaded (${m.why})`);
    else if (m.type === 'report') this.report = m.report;
  }

  fail(why) {
    this.state = 'silent';
    this.note(`No music: ${why}. The show plays on silently.`);
  }

  midi(t, fn, cx) {
    if (fn === 0x1A && this.state === 'armed') this.load();
    this.batch.push(t, fn, cx);
  }

  unmute(t) {
    this.batch.push(t, -1, 0);
  }

  // Machine time now: the batch's events were all sent up to it.
  retrace(now) {
    if (this.state === 'silent' || this.state === 'off') {
      this.batch = [];
      return;
    }
    if (!this.batch.length && this.state !== 'ready') return;  // nothing to place yet
    const m = {type: 'events', now, events: this.batch};
    this.batch = [];
    this.node.port.postMessage(m);
  }

  pause(p) {
    if (!this.ctx) return;
    if (p) this.ctx.suspend();
    else this.ctx.resume();
  }

  end(natural) {
    if (this.node) this.node.port.postMessage({type: 'end', natural});
  }
}

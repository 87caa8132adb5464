// Placeholder unit so orvella_dsp is a real archive before its first processor.
namespace orvella::dsp {}

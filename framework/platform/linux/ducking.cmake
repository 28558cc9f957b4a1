# Other applications' audio is lowered through the sound server's sinks, over the one PulseAudio
# connection code of the audio component.
target_link_libraries(vesk_platform_linux PUBLIC vesk_audio_pulse)

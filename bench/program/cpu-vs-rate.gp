# gnuplot -e "datafile='...'; output='...png'; profiles='lap drive worst'" cpu-vs-rate.gp
# One data block per word of `profiles`, in that order; columns: rate, then median,
# min and max for dashmere, plain-qt, naive-qt, qt-floor and floor. Rate 0 is idle, the same in every block.
set terminal pngcairo size 980,620 font "DejaVu Sans,11"
set output output
set title "CPU of the program plus the X server, against datagram rate"
set xlabel "datagrams per second (0: idle, nothing arriving)"
set ylabel "% of one core (median, bars: min-max)"
set key top left
set grid
set xrange [-10:*]
set offsets 0, 10, 0, 0
set yrange [0:*]
# A colour per profile; Dashmere solid, plain Qt dashed, naive Qt dotted.
colour(i) = word("#1f77b4 #d62728 #2ca02c #9467bd #8c564b", i)
plot for [i=1:words(profiles)] datafile index (i-1) using 1:2:3:4 with yerrorlines \
         lw 2 pt 7 lc rgb colour(i) dt 1 title sprintf("Dashmere, %s", word(profiles, i)), \
     for [i=1:words(profiles)] datafile index (i-1) using 1:5:6:7 with yerrorlines \
         lw 2 pt 5 lc rgb colour(i) dt 2 title sprintf("plain Qt port, %s", word(profiles, i)), \
     for [i=1:words(profiles)] datafile index (i-1) using 1:8:9:10 with yerrorlines \
         lw 1 pt 4 lc rgb colour(i) dt 3 title sprintf("naive Qt port, %s", word(profiles, i)), \
     datafile index 0 using 1:11:12:13 with yerrorlines lw 1 pt 6 lc rgb "gray20" dt 1 \
         title "Qt floor (one widget, changed spans only), first profile", \
     datafile index 0 using 1:14 with linespoints lw 1 pt 9 lc rgb "gray40" dt 4 \
         title "floor (no window)"

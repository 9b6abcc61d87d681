# gnuplot -e "datafile='soak.csv'; output='...png'" soak.gp
# Columns of bench/run-soak's CSV: seconds, rss_kb, fds, windows, pixmaps,
# pixmap_bytes, gcs, fonts, cpu_pct.
set terminal pngcairo size 1000,720 font "DejaVu Sans,11"
set output output
set datafile separator ","
set key autotitle columnhead
set key outside right top vertical
set xlabel "minutes fed"
set grid
# The same margins in both panels, so that their time axes line up.
set lmargin at screen 0.08
set rmargin at screen 0.70
set multiplot layout 2,1 title "Dashmere fed for a long while: memory and X resources"

set title "memory"
set ylabel "resident memory, MB"
set y2label "X pixmaps, KB"
set yrange [0:*]
set y2range [0:*]
set ytics nomirror
set y2tics
plot datafile using ($1/60):($2/1024) with linespoints lw 2 pt 7 title "RSS, MB", \
     datafile using ($1/60):($6/1024) axes x1y2 with linespoints lw 2 pt 5 \
         title "X pixmaps, KB (right)"

set title "what the program holds"
set ylabel "count"
unset y2label
unset y2tics
set ytics mirror
set yrange [0:*]
plot datafile using ($1/60):3 with linespoints lw 2 pt 7 title "open descriptors", \
     datafile using ($1/60):4 with linespoints lw 2 pt 5 title "X windows", \
     datafile using ($1/60):5 with linespoints lw 2 pt 9 title "X pixmaps", \
     datafile using ($1/60):7 with linespoints lw 2 pt 11 title "X GCs", \
     datafile using ($1/60):8 with linespoints lw 2 pt 13 title "X fonts"
unset multiplot

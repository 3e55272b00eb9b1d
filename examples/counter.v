// An 8-bit counter with enable and synchronous reset, and two combinational outputs: the
// count in Gray code (computed in a submodule, so that it forms its own scope) and a
// flag that is 1 when the count is at its maximum.
module gray_code(input [7:0] bin, output [7:0] gray);
  assign gray = bin ^ (bin >> 1);
endmodule

module counter(input clk, input rst, input en, output reg [7:0] count, output [7:0] gray, output at_max);
  always @(posedge clk)
    if (rst)
      count <= 8'd0;
    else if (en)
      count <= count + 8'd1;
  gray_code u_gray(.bin(count), .gray(gray));
  assign at_max = &count;
endmodule
